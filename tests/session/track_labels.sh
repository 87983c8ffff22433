#!/bin/sh
# The track editor's video row keeps its label readable: a chapter's
# thumbnail added over the label cuts the label short before it instead of
# covering part of its text.
# Usage: track_labels.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
stripe_project "$media" 8 || fail "ffmpeg could not make the media"

# The screen columns "first last" of the first run of dark (text) pixels in
# the crop "WxH+X+Y" of the picture $1, up to a gap of 12 columns without
# any (between words there are fewer); nothing when it has none.
dark_columns() {
  convert "$1" -crop "$2" +repage txt:- | awk -v crop="$2" '
    BEGIN { split(crop, g, "[x+]") }
    NR == 1 { next }
    { split($1, at, "[,:]"); split($2, v, "[(,)]") }
    v[2] < 96 && v[3] < 96 && v[4] < 96 { dark[at[1]] = 1 }
    END {
      for (x = 0; x < g[1]; x++) {
        if (x in dark) { if (first == "") first = x; last = x }
        else if (first != "" && x - last > 12) break
      }
      if (first != "") print g[3] + first, g[3] + last
    }'
}

step 1 "chapter over the label"
start "$media/disc.xml"
close_tip
focus_main
show_tab Track editor
track_rows
video=$(echo "$rows" | head -n 1)
# The bar begins where the rows' heads end.
left=$(heads_end "$TX" "$video")
[ -n "$left" ] || fail "no end of the rows' heads at y $video"
# The video item's frame: its black top and bottom lines in the column
# between the start's thumbnail (56 pixels after a margin of 4) and the
# label; the label's text lies in its middle rows.
frame=$(convert "$shot" -crop "1x80+$((left + 62))+$((video - 30))" +repage txt:- | awk -v y0=$((video - 30)) '
  NR > 1 && substr($3, 1, 7) == "#000000" { split($1, at, "[,:]"); y = y0 + at[2]; if (!t) t = y; else if (y > t + 20) { print t, y; exit } }')
[ -n "$frame" ] || fail "no video item on the row at y $video"
video=$(( (${frame% *} + ${frame#* }) / 2 ))
text_rows="$((MX + MW - left - 66))x12+$((left + 66))+$((video - 6))"
snap_steady "$text_rows"
cp "$shot" "$TQ_WORK/before.png"
label=$(dark_columns "$TQ_WORK/before.png" "$text_rows")
[ -n "$label" ] || fail "no label on the video row"
set -- $label
L=$1
R=$2
echo "bar from x $left, video row at y $video, label from x $L to $R"
# A chapter in the scale's upper half above the label's middle: it lands on
# the nearest key picture, and its thumbnail goes over the label.
upper=$(timeline_scale $((TX + 4)) "$top" $((MY + MH - 20))) || fail "the track editor shows no scale"
xdotool mousemove $(((L + R) / 2)) "$upper" click 1
# The thumbnail: the leftmost column that changed in the bar's rows above
# the text, inside the thumbnails' rows.
above="$((R - L))x8+$L+$((video - 18))"
wait_changed "$TQ_WORK/before.png" "$above" 50 || fail "no chapter thumbnail on the video row"
snap_steady "$above"
shot thumbnail
T=$(compare "$TQ_WORK/before.png" "$shot" -compose src -highlight-color red -lowlight-color white miff:- 2>/dev/null |
  convert - -crop "$above" +repage txt:- | awk -v x0="$L" '
    NR > 1 && $3 ~ /^#FF0000/ { split($1, at, "[,:]"); x = x0 + at[1]; if (t == "" || x < t) t = x }
    END { print t }')
[ -n "$T" ] && [ "$T" -lt "$R" ] || fail "the chapter's thumbnail (at x ${T:-none}) is not over the label ($L to $R)"
# The label now ends before the thumbnail, and shows again in the room left.
cut=$(dark_columns "$shot" "$((T - L))x12+$L+$((video - 6))")
[ -n "$cut" ] || fail "the label is gone"
[ "${cut#* }" -lt $((T - 2)) ] || fail "the label's text runs under the thumbnail at x $T (text up to x ${cut#* })"
n=$(changed_pixels "$TQ_WORK/before.png" "$shot" "$((T - L))x12+$L+$((video - 6))")
[ "$n" -gt 0 ] || fail "the label is the one drawn before, covered by the thumbnail at x $T"
ok "the label ends at x ${cut#* }, before the thumbnail at x $T"

quit_answering_no
expect_no_crash_report
echo "track labels passed"
