#!/bin/sh
# The track editor shows what the track holds at its cursor. After every
# seek a user makes (a click on the scale, the arrow keys, a drag of the time
# head, a typed time, a chapter chosen), after Pause and when playback ends
# at the clip's end, the time display shows the cursor's time and the
# preview shows the frame ffmpeg decodes at that time. The track's video names each frame in
# stripes, so a frame is told from its neighbours at any size.
# Usage: track_view.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
stripe_project "$media" 5 || fail "ffmpeg could not make the media"

# A picture's eight stripes as grey levels 0-255, left to right.
stripes() { convert "$1" -colorspace Gray -resize '8x1!' -depth 8 gray:- | od -An -tu1 | tr -s ' \n' '  '; }
# The frame number eight levels spell.
spelled() { echo "$1" | awk '{ for (i = 1; i <= NF; i++) if ($i > 127) n += 2 ^ (i - 1); print n + 0 }'; }
# True when two sets of levels differ by at most 64 in each stripe.
alike() {
  echo "$1 / $2" | awk '{ for (i = 1; i <= 8; i++) { d = $i - $(i + 9); if (d > 64 || d < -64) exit 1 } }'
}
# The frame number of a time code HH:MM:SS:FF at 25 frames a second.
frame_of() { echo "$1" | awk -F: '{ print (($1 * 60 + $2) * 60 + $3) * 25 + $4 }'; }

# The time display's reading as HH:MM:SS:FF, or nothing (read from the
# screen: only the digits count, so a letter O read for a nought does not).
time_shown() {
  read_text "$TX" "$TY" "$TW" "$TH" | tr 'oO' '00' | tr -cd '0-9' |
    sed -n 's/^\([0-9][0-9]\)\([0-9][0-9]\)\([0-9][0-9]\)\([0-9][0-9]\)$/\1:\2:\3:\4/p'
}

# Waits (up to about 20 s) until the time display shows a time other than $1
# (or, with $2, the time $2); leaves it in `now`.
wait_time() {
  for try in $(seq 40); do
    snap
    now=$(time_shown)
    if [ -n "$now" ] && { [ -n "${2:-}" ] && [ "$now" = "$2" ] || [ -z "${2:-}" ] && [ "$now" != "$1" ]; }; then
      ok "the time display shows $now"
      return 0
    fi
    sleep 0.3
  done
  fail "${3:-the seek}: the time display shows \"$now\", not ${2:-a time other than $1}"
}

# Waits (up to about 15 s) until the preview shows the frame ffmpeg decodes
# at the time $1; $2 names the seek.
expect_frame() {
  frame=$(frame_of "$1")
  ff -i "$media/bits.mpg" -ss "$(awk -v f="$frame" 'BEGIN { printf "%.3f", f / 25 }')" -frames:v 1 "$TQ_WORK/ffmpeg.png" ||
    fail "ffmpeg could not extract the frame at $1"
  want=$(stripes "$TQ_WORK/ffmpeg.png")
  for try in $(seq 40); do
    snap
    convert "$shot" -crop "$preview" +repage "$TQ_WORK/preview.png"
    got=$(stripes "$TQ_WORK/preview.png")
    alike "$got" "$want" && { ok "$2: the preview shows frame $(spelled "$got") as ffmpeg does at $1"; return 0; }
    sleep 0.3
  done
  fail "$2: the preview shows frame $(spelled "$got") ($got), ffmpeg frame $(spelled "$want") at $1 ($want)"
}

# Takes the time display (about every 0.7 s, up to about 40 s) until it
# shows one reading three times in a row; leaves it in now. $1 names what
# is waited for.
wait_at_rest() {
  same=0
  for try in $(seq 60); do
    last=$now
    sleep 0.7
    snap
    now=$(time_shown)
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && return 0
    else
      same=0
    fi
  done
  fail "$1: the time display never came to rest: \"$now\""
}
# Play: the green triangle of the editor's tool bar, the lowest and rightmost
# green above the preview (the main tool bar's green lies higher); PLAYX
# PLAYY its middle.
find_play() {
  top=$(echo "$preview" | awk -F'[x+]' '{ print $4 }')
  snap
  play=$(convert "$shot" -crop "${MW}x$((top - MY))+$MX+$MY" +repage txt:- | awk -v x="$MX" -v y="$MY" '
    NR == 1 { next }
    { split($1, at, "[,:]"); c = substr($3, 2, 6) }
    c == "288C46" { n++; px[n] = x + at[1]; py[n] = y + at[2]; if (py[n] > low) low = py[n] }
    END {
      for (i = 1; i <= n; i++) if (py[i] > low - 16 && px[i] > right) right = px[i]
      for (i = 1; i <= n; i++) if (py[i] > low - 16 && px[i] > right - 12) { k++; sx += px[i]; sy += py[i] }
      if (k) print int(sx / k), int(sy / k)
    }')
  [ -n "$play" ] || fail "no Play button on the track editor's tool bar"
  PLAYX=${play% *}
  PLAYY=${play#* }
}
# Pause: the next picture right of Play on its row (dark pixels that are
# not Play's green, within 12 pixels of the first); PAUSEX its middle,
# PAUSEBAR the x of one of its bars, whose colour changes when it is enabled.
find_pause() {
  snap
  pause=$(convert "$shot" -crop "60x1+$((PLAYX + 8))+$PLAYY" +repage txt:- | awk -v x=$((PLAYX + 8)) '
    NR == 1 { next }
    { split($1, at, "[,:]"); c = substr($3, 2, 6) }
    c != "288C46" && substr(c, 1, 1) < "D" && substr(c, 3, 1) < "D" && substr(c, 5, 1) < "D" {
      if (first == "") first = at[1]
      if (at[1] <= first + 12) last = at[1]
    }
    END { if (first != "") print x + int((first + last) / 2), x + first + 1 }')
  [ -n "$pause" ] || fail "no Pause button right of Play"
  PAUSEX=${pause% *}
  PAUSEBAR=${pause#* }
}

step 1 "track editor"
show_track_preview "$media/disc.xml"
# The editor below the preview, where the scale and the rows are.
below=$(echo "$preview" | awk -F'[x+]' '{ print $4 + $2 }')
echo "preview at $preview, time display at ${TW}x$TH+$TX+$TY"
shot
wait_time "" 00:00:00:00 "the start"
expect_frame 00:00:00:00 "the start"

step 2 "click on the scale"
rows=$(timeline_rows $((TX + 4)) "$below" $((MY + MH - 20))) || fail "the track editor shows no rows"
video=$(echo "$rows" | head -n 1)
# The scale begins where the rows' heads end.
left=$(heads_end "$TX" "$video")
[ -n "$left" ] || fail "no end of the rows' heads at y $video"
lower=$(timeline_scale $((TX + 4)) "$below" $((MY + MH - 20)) 3) || fail "the track editor shows no scale"
echo "scale from x $left, its lower half at y $lower, video row at y $video"
before=00:00:00:00
for dx in 100 40; do
  xdotool mousemove $((left + dx)) "$lower" click 1
  wait_time "$before" "" "a click on the scale"
  expect_frame "$now" "a click on the scale"
  before=$now
done
shot

step 3 "arrow keys"
for key in Right Right Left; do
  xdotool key "$key"
  wait_time "$before" "" "the key $key"
  expect_frame "$now" "the key $key"
  before=$now
done
shot

step 4 "drag of the time head"
# The head: the orange at the cursor in the scale's lower half.
snap
head_x=$(convert "$shot" -crop "$((MX + MW - left))x1+$left+$lower" +repage txt:- | awk -v x="$left" '
  NR == 1 { next }
  { split($1, at, "[,:]"); c = substr($3, 2, 6) }
  substr(c, 1, 2) == "FF" && substr(c, 3, 1) ~ /[6-9AB]/ && substr(c, 5, 1) ~ /[0-6]/ { n++; sum += x + at[1] }
  END { if (n) print int(sum / n) }')
[ -n "$head_x" ] || fail "no time head on the scale"
drag "$head_x" "$lower" $((head_x + 70)) "$lower"
wait_time "$before" "" "a drag of the time head"
expect_frame "$now" "a drag of the time head"
before=$now
shot

step 5 "typed time"
type_time 00000317
wait_time "$before" 00:00:03:17 "a typed time"
expect_frame 00:00:03:17 "a typed time"
before=$now
shot

step 6 "pause"
# Played from a typed time and paused as soon as Pause can be pressed: the
# time display names the frame the preview shows. The preview's clock steps
# about every second frame; from frame 42 to 81 a step's frame cut off lies
# one before the frame the picture rounds to, which the display named.
type_time 00000117
wait_time "$before" 00:00:01:17 "a typed time"
before=$now
find_play
find_pause
idle=$(pixel "$PAUSEBAR" "$PLAYY")
xdotool mousemove "$PLAYX" "$PLAYY" click 1
pressed=
for try in $(seq 50); do
  snap
  [ "$(pixel "$PAUSEBAR" "$PLAYY")" != "$idle" ] && { xdotool mousemove "$PAUSEX" "$PLAYY" click 1; pressed=1; break; }
  sleep 0.1
done
[ -n "$pressed" ] || fail "Pause never became enabled after Play"
wait_at_rest "the pause"
ok "paused at $now"
shot
expect_frame "$now" "Pause"
before=$now

step 7 "chapter chosen"
# A click in the scale's upper half adds a chapter at the nearest key
# picture and chooses it: the preview shows the chapter's first frame.
upper=$(timeline_scale $((TX + 4)) "$below" $((MY + MH - 20))) || fail "the track editor shows no scale"
xdotool mousemove $((left + 150)) "$upper" click 1
wait_time "$before" "" "a chapter chosen"
# The press puts the mark under the pointer, the release on its key
# picture: the display names each in turn.
wait_at_rest "a chapter chosen"
expect_frame "$now" "a chapter chosen"
shot
# The next click is compared with the chapter's time: the pause may have
# stopped on the very frame it lands on.
before=$now

step 8 "end of playback"
# A click on the scale, then Play: the video plays to its end and stops, and
# the time display then names the frame the preview shows.
xdotool mousemove $((left + 20)) "$lower" click 1
wait_time "$before" "" "a click on the scale"
before=$now
find_play
xdotool mousemove "$PLAYX" "$PLAYY" click 1
wait_time "$before" "" "Play"
# Stopped (the clip lasts five seconds).
wait_at_rest "the end of playback"
ok "playback stopped at $now"
shot
expect_frame "$now" "the end of playback"

# Closing asks to save the new chapter: No.
quit_saying_no
expect_no_crash_report
echo "track view passed"
