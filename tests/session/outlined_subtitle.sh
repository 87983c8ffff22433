#!/bin/sh
# An outlined subtitle shows whole in the track editor's preview. Preferences'
# subtitle style is Arial 28 with an outline of 2; a 16:9 track's subtitle
# file holds the cue "I never thought I would see this place again," /
# "not after everything that happened last winter." from 0 s, and from 2 s
# the same two lines under a line of W's wider than both, so that nothing of
# them can reach past the picture the text is drawn into. The cue's last line
# ("...last winter.", the widest) is as wide in the preview as the same line
# under the wider one: its "r" and period whole.
# Usage: outlined_subtitle.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "color=black:size=720x576:rate=25:duration=4" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M \
  -bufsize 1835k -aspect 16:9 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/film.mpg" || fail "ffmpeg could not make the video"
printf '1\r\n00:00:00,000 --> 00:00:01,500\r\n%s\r\n%s\r\n\r\n2\r\n00:00:02,000 --> 00:00:04,000\r\n%s\r\n%s\r\n%s\r\n\r\n' \
  "I never thought I would see this place again," "not after everything that happened last winter." \
  "WWWWWWWWWWWWWWWWWWWWWWWW" "I never thought I would see this place again," \
  "not after everything that happened last winter." >"$media/cue.srt"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu><name>Main</name><bkgnd size="720,576">film.mpg</bkgnd><buttons>
      <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>Film</name><video>film.mpg</video><audio>film.mpg</audio><subpic>cue.srt</subpic><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML
"${TQ_STYLE_WRITER:?}" "Arial,28,544,0,2,16777215," || fail "the subtitle style could not be set"

# The last line's span in the preview: the columns with ink (anything but
# the black video) in its letters' bodies, from the x-height down to the
# period: the rows from 20 to 8 lines of 576 above the lowest ink (the
# outline under its descenders). Leaves "x0 x1" in span.
last_line_span() {
  convert "$shot" -crop "$preview" +repage -colorspace Gray -threshold 25% "$TQ_WORK/ink.png"
  height=$(echo "$preview" | awk -F'[x+]' '{ print $2 }')
  span=$(convert "$TQ_WORK/ink.png" txt:- | awk -F'[,: ]+' -v h="$height" '
    NR == 1 { next }
    $0 ~ /#FFFFFF|white/ { n++; xs[n] = $1; ys[n] = $2; if ($2 > low) low = $2 }
    END {
      top = low - 20 * h / 576; bottom = low - 8 * h / 576; x0 = -1
      for (i = 1; i <= n; i++) if (ys[i] >= top && ys[i] <= bottom) {
        if (x0 < 0 || xs[i] < x0) x0 = xs[i]
        if (xs[i] > x1) x1 = xs[i]
      }
      if (x0 >= 0) print x0, x1
    }')
  [ -n "$span" ] || fail "no subtitle in the preview"
}

# The preview's first row with ink; the preview's height when none.
ink_top() {
  convert "$shot" -crop "$preview" +repage -colorspace Gray -threshold 25% "$TQ_WORK/top.png"
  convert "$TQ_WORK/top.png" -format '%[fx:maxima.r > 0 ? 1 : 0] %h' info: | grep -q '^1' || {
    echo "$preview" | awk -F'[x+]' '{ print $2 }'
    return
  }
  convert "$TQ_WORK/top.png" -trim -format '%O' info: | awk -F'+' '{ print $3 }'
}

step 1 "the cue"
show_track_preview "$media/disc.xml"
echo "preview at $preview"
height=$(echo "$preview" | awk -F'[x+]' '{ print $2 }')
# The subtitle shows at 0 s once the preview has drawn it.
for try in $(seq 30); do
  snap
  first=$(ink_top)
  [ "$first" -lt "$height" ] && break
  sleep 0.3
done
[ "$first" -lt "$height" ] || fail "the preview shows no subtitle at 0 s"
shot
last_line_span
cut=$span
ok "the cue's last line spans columns $cut"

step 2 "the same lines under a wider one"
type_time 00000300
# The line of W's shows above the two lines: the ink begins a line higher.
higher=$((first - 20 * height / 576))
for try in $(seq 40); do
  sleep 0.3
  snap
  [ "$(ink_top)" -lt "$higher" ] && break
done
[ "$(ink_top)" -lt "$higher" ] || fail "the preview does not show the second subtitle at 3 s"
shot
last_line_span
whole=$span
ok "under the wider line it spans columns $whole"
echo "$cut $whole" | awk '{ d = ($4 - $3) - ($2 - $1); exit (d > 1 || d < -1) }' ||
  fail "the cue's last line spans $cut in the preview, drawn whole $whole: its end is cut"
ok "the cue's last line is drawn whole"
quit
expect_no_crash_report
echo "outlined_subtitle passed"
