#!/bin/sh
# Runs the inspector showcase (the properties host in a frame) under a
# virtual X server and drives it with xdotool: makes the second subtitle
# current, types a duration of 3 s into its field and presses Enter, makes
# the track current and checks its sixth user operation, then saves. A
# model-only reader then finds the new length (75 frames at 25 frames a
# second) and the mask (bit 5) in the saved file, and the screenshot shows
# the pane's own background in the interface colour (246,246,246).
# Last, the program is closed through its window's close box and must end
# by itself with status 0 (its clean-up runs before the X server goes).
# Usage: inspector_showcase.sh <showcase> <reader> <output png>
set -eu
program=$1
reader=$2
out=$3
. "$(dirname "$0")/../../fixtures/showcase_lib.sh"
saved="$work/saved.tqp"
fixtures=$(cd "$(dirname "$0")/../../fixtures" && pwd)
cat > "$work/drive.sh" <<EOF2
set -eu
. '$fixtures/close_program.sh'
QT_QPA_PLATFORM=xcb '$program' 300 '$ready' '$saved' &
pid=\$!
for i in \$(seq 600); do [ -e '$ready' ] && break; sleep 0.1; done
sleep 1
centre() { set -- \$(grep "^\$1 " '$ready'); echo \$((\$2 + \$4 / 2)) \$((\$3 + \$5 / 2)); }
xdotool mousemove \$(centre subtitle) click 1
sleep 0.5
xdotool mousemove \$(centre duration) click 1
sleep 0.3
xdotool key Home type '00000300'
xdotool key Return
sleep 0.5
import -window root '$out.subtitle.png'
xdotool mousemove \$(centre track) click 1
sleep 0.5
xdotool mousemove \$(centre uop5) click 1
sleep 0.5
import -window root '$out'
xdotool mousemove \$(centre save) click 1
for i in \$(seq 50); do [ -s '$saved' ] && break; sleep 0.1; done
sleep 0.5
close_program \$pid
EOF2
sh "$fixtures/xvfb_run.sh" -s "-screen 0 1280x800x24" sh "$work/drive.sh"

facts=$("$reader" "$saved" | tr '\n' ' ')
echo "saved: $facts"
[ "$facts" = "length 75 mask 0x20 " ] || { echo "the saved project does not hold the edits"; exit 1; }

set -- $(grep "^panebg " "$ready")
background=$(convert "$out" -format "%[pixel:p{$2,$3}]" info:)
echo "pane background $background"
[ "$background" = "srgb(246,246,246)" ] || { echo "the pane background is not the interface colour"; exit 1; }
