#!/bin/sh
# Runs the menu editor session under a virtual X server and drives it with
# xdotool: draws two buttons on the canvas, drags the first until its left
# edge snaps to the second's, aligns top edges, selects all, copies, pastes
# and saves. A program that reads the project with the model alone checks
# the rectangles; the screenshot shows an outline on a button's edge and the
# scroll box's grey beside the canvas.
# Last, the program is closed through its window's close box and must end
# by itself with status 0 (its clean-up runs before the X server goes).
# Usage: menu_editor_session.sh <session program> <rectangles reader> <output png>
set -eu
program=$1
reader=$2
out=$3
. "$(dirname "$0")/../../fixtures/showcase_lib.sh"
saved="$work/project.tqp"
fixtures=$(cd "$(dirname "$0")/../../fixtures" && pwd)
cat > "$work/drive.sh" <<EOF
set -eu
. '$fixtures/close_program.sh'
QT_QPA_PLATFORM=xcb '$program' 300 '$ready' '$saved' &
pid=\$!
for i in \$(seq 600); do [ -e '$ready' ] && break; sleep 0.1; done
sleep 0.5
set -- \$(grep '^canvas ' '$ready'); cx=\$2; cy=\$3
# Presses, moves in steps and releases, in canvas pixels.
drag() {
  xdotool mousemove \$((cx + \$1)) \$((cy + \$2)) mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove \$((cx + \$1 + (\$3 - \$1) * step / 6)) \$((cy + \$2 + (\$4 - \$2) * step / 6))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.3
}
drag 100 100 220 190
drag 400 300 560 400
drag 160 145 457 145
for key in F6 F5 F6 F7 F8 F9; do xdotool key \$key; sleep 0.3; done
for i in \$(seq 50); do [ -e '$saved' ] && break; sleep 0.1; done
xdotool mousemove 0 0
sleep 0.5
import -window root '$out'
close_program \$pid
EOF
sh "$fixtures/xvfb_run.sh" -s "-screen 0 1280x800x24" sh "$work/drive.sh"

[ -e "$saved" ] || { echo "the program did not save"; exit 1; }
"$reader" "$saved" > "$work/rects"
cat "$work/rects"
# The moved button's left edge snapped onto the other's, both tops aligned.
grep -qx '0 button 400 100 520 190' "$work/rects" || { echo "the moved button is not where the snap and alignment put it"; exit 1; }
grep -qx '0 button 400 100 560 200' "$work/rects" || { echo "the second button's top is not aligned"; exit 1; }
# Both pasted: four buttons, two of each size.
[ "$(grep -c ' button ' "$work/rects")" -eq 4 ] || { echo "the paste did not add two buttons"; exit 1; }
sizes=$(awk '{ print $5 - $3 "x" $6 - $4 }' "$work/rects" | sort | tr '\n' ' ')
[ "$sizes" = "120x90 120x90 160x100 160x100 " ] || { echo "pasted sizes: $sizes"; exit 1; }

pixel() {
  convert "$out" -format "%[pixel:p{$1,$2}]" info:
}
set -- $(grep '^canvas ' "$ready"); cx=$2; cy=$3
set -- $(grep '^scroll ' "$ready"); sx=$2; sy=$3; sw=$4; sh=$5
grey=$(pixel $((sx + sw - 10)) $((sy + sh - 10)))
echo "scroll box beside the canvas: $grey"
[ "$grey" = "srgb(136,136,136)" ] || { echo "the scroll box is not grey beside the canvas"; exit 1; }
# An outline on the wider button's right edge: a pixel there differs from
# the button's inside and from what lies outside it.
y=$((cy + 150))
inside=$(pixel $((cx + 552)) $y)
outside=$(pixel $((cx + 568)) $y)
found=no
for x in 558 559 560 561; do
  p=$(pixel $((cx + x)) $y)
  if [ "$p" != "$inside" ] && [ "$p" != "$outside" ]; then found=yes; fi
done
echo "right edge: inside $inside, outside $outside, outline $found"
[ "$found" = yes ]
