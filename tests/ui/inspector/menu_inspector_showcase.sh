#!/bin/sh
# Runs the menu inspector showcase (the menu editor beside the properties
# host) under a virtual X server and drives it with xdotool: clicks the first
# button on the canvas, opens the button pane's highlight tab and picks the
# third colour group. The program says which group the button then has; the
# screenshot shows the pane's own background in the interface colour
# (246,246,246). Screenshots of each step, and of the menu, disc and
# drop-zone panes after it, stay beside the output.
# Last, the program is closed through its window's close box and must end
# by itself with status 0 (its clean-up runs before the X server goes).
# Usage: menu_inspector_showcase.sh <showcase> <output png>
set -eu
program=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
fixtures=$(cd "$(dirname "$0")/../../fixtures" && pwd)
cat > "$work/drive.sh" <<EOF2
set -eu
. '$fixtures/close_program.sh'
QT_QPA_PLATFORM=xcb '$program' 300 '$work' &
pid=\$!
wait_for() { for i in \$(seq 300); do [ -e "$work/\$1" ] && return 0; sleep 0.1; done; echo "no \$1"; return 1; }
centre() { set -- \$(grep "^\$1 " "$work/\$2"); echo \$((\$2 + \${4:-0} / 2)) \$((\$3 + \${5:-0} / 2)); }
wait_for ready
sleep 1
import -window root '$out.start.png'
xdotool mousemove \$(centre button ready) click 1
wait_for tab
sleep 0.5
import -window root '$out.button.png'
xdotool mousemove \$(centre tab tab) click 1
wait_for group
sleep 0.5
xdotool mousemove \$(centre group group) click 1
wait_for done
xdotool mousemove 0 0
sleep 0.5
import -window root '$out'
for k in 1 2 3; do
  touch "$work/next-\$k"
  wait_for shown-\$k
  sleep 0.7
  import -window root "$out.pane-\$k.png"
done
close_program \$pid
EOF2
sh "$fixtures/xvfb_run.sh" -s "-screen 0 1280x800x24" sh "$work/drive.sh"

grep -qx 'group 2' "$work/done" || { echo "the first button is not in the third colour group: $(cat "$work/done")"; exit 1; }
set -- $(grep "^panebg " "$work/group")
background=$(convert "$out" -format "%[pixel:p{$2,$3}]" info:)
echo "pane background $background"
[ "$background" = "srgb(246,246,246)" ] || { echo "the pane background is not the interface colour"; exit 1; }
