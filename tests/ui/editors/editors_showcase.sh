#!/bin/sh
# Runs the editors showcase (project tree, widget palette, asset explorer in
# one frame) under a virtual X server and drives it with xdotool: renames the
# first menu through F2 (command 32979), drags the third menu onto the first
# and clicks the templates tab. Checks from screenshots that the current
# menu's name is drawn bold (its text wider than a plain name of the same
# length) and that the first template thumbnail's centre is not the list's
# background, and from the program's state file the menus' names in order.
# Last, the program is closed through its window's close box and must end
# by itself with status 0 (its clean-up runs before the X server goes).
# Usage: editors_showcase.sh <showcase program> <output png>
set -eu
program=$1
out=$2
. "$(dirname "$0")/../../fixtures/showcase_lib.sh"
state="$work/state"
fixtures=$(cd "$(dirname "$0")/../../fixtures" && pwd)
cat > "$work/drive.sh" <<EOF
set -eu
. '$fixtures/close_program.sh'
QT_QPA_PLATFORM=xcb '$program' 300 '$ready' '$state' &
pid=\$!
for i in \$(seq 600); do [ -e '$ready' ] && break; sleep 0.1; done
sleep 1
import -window root '$out.before.png'
set -- \$(grep '^menu0 ' '$ready'); x0=\$((\$2 + \$4 / 2)); y0=\$((\$3 + \$5 / 2))
set -- \$(grep '^menu2 ' '$ready'); x2=\$((\$2 + \$4 / 2)); y2=\$((\$3 + \$5 / 2))
xdotool mousemove \$x0 \$y0 click 1
sleep 0.3
xdotool key F2
sleep 0.3
xdotool key ctrl+a type 'Renamed'
xdotool key Return
for i in \$(seq 50); do grep -q '^Renamed' '$state' 2>/dev/null && break; sleep 0.1; done
xdotool mousemove \$x2 \$y2 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove \$x2 \$((y2 - (y2 - y0) * step / 8))
  sleep 0.05
done
xdotool mouseup 1
for i in \$(seq 50); do [ "\$(sed -n 2p '$state')" = 'Menu C' ] && break; sleep 0.1; done
set -- \$(grep '^palette ' '$ready'); xdotool mousemove \$((\$2 + 20)) \$((\$3 + 10)) click 1
sleep 1
import -window root '$out'
cp '$state' '$work/final'
close_program \$pid
EOF
sh "$fixtures/xvfb_run.sh" -s "-screen 0 1280x800x24" sh "$work/drive.sh"

# Names in project order after the rename and the drag.
names=$(tr '\n' ',' < "$work/final")
echo "menus: $names"
[ "$names" = "Renamed,Menu C,Menu B," ] || { echo "menus are not in the expected order"; exit 1; }

# The width of the dark text in a strip that starts at an item's text.
text_width() {
  image=$1
  set -- $(grep "^$2 " "$ready")
  convert "$image" -crop "140x$5+$2+$3" +repage -colorspace gray -threshold 40% -negate -trim -format "%w" info:
}
plain=$(text_width "$out.before.png" menu1)
bold=$(text_width "$out.before.png" menu2)
echo "current menu's text $bold px wide, a plain one $plain px"
[ "$bold" -gt "$plain" ] || { echo "the current menu is not drawn bold"; exit 1; }

pixel() {
  image=$1
  set -- $(grep "^$2 " "$ready")
  convert "$image" -format "%[pixel:p{$2,$3}]" info:
}
thumb=$(pixel "$out" thumb)
background=$(pixel "$out" listbg)
echo "thumbnail centre $thumb, list background $background"
[ "$thumb" != "$background" ]
