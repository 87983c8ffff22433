#!/bin/sh
# What the editors leave on the screen once the user has moved on: the menu
# editor's rulers mark the pointer only while it is over the canvas.
# Usage: editor_leftovers.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
stripe_project "$media" 2 || fail "ffmpeg could not make the media"

step 1 "ruler lines go with the pointer"
start "$media/disc.xml"
close_tip
maximise
focus_main
# The pointer parked on the window's title bar; the band of the menu editor
# holding its horizontal ruler and the canvas's top as the screen shows it.
out_x=$((MX + MW / 2))
out_y=$((MY - 8))
xdotool mousemove "$out_x" "$out_y"
band="$((MW / 2))x$((MH / 3))+$((MX + MW / 4))+$((MY + 100))"
snap_steady "$band"
cp "$shot" "$TQ_WORK/parked.png"
# Over the canvas the rulers mark the pointer.
for i in 1 2 3 4 5 6; do
  xdotool mousemove "$out_x" $((out_y + (MH / 2) * i / 6))
  sleep 0.1
done
wait_changed "$TQ_WORK/parked.png" "$band" 10 || fail "the rulers do not mark the pointer over the canvas"
shot hover
# Straight back to the title bar: the canvas sees no move outside itself.
xdotool mousemove "$out_x" "$out_y"
unmarked=1
wait_unchanged "$TQ_WORK/parked.png" "$band" || unmarked=
shot left
[ -n "$unmarked" ] || fail "the rulers keep their lines after the pointer left the canvas ($n pixels)"
ok "the ruler lines went with the pointer"

quit
expect_no_crash_report
echo "editor leftovers passed"
