#!/bin/sh
# Runs the track editor (timeline_session) on generated media under a
# virtual X server and drives it with xdotool: drags the time cursor on the
# scale's lower half, adds a chapter mark in the upper half and drags it,
# drags audio head 1 onto head 3, then saves the project (F9). Checks from
# the program's state the marks (a second mark on a key frame of the
# 12-picture GOP), the cursor moved and the audio now in slot 3 (a track
# change, which puts the cursor back at the start); that the saved project,
# read by a program linking the model alone, holds the same marks and
# slots; from a screenshot the preview showing the picture (not a blank
# area), the cursor handle's top row in the first "Color3seek" colour and
# the mark's line in the video bar and two audio bars.
# Last, the program is closed through its window's close box and must end
# by itself with status 0 (its clean-up runs before the X server goes).
# Usage: timeline_session.sh <session program> <reader program> <output png>
set -eu
program=$1
reader=$2
out=$3
. "$(dirname "$0")/../../fixtures/showcase_lib.sh"
state="$work/state"
saved="$work/saved.dvdproj"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=352x288:rate=25:duration=20 -c:v mpeg2video -g 12 \
  -bf 2 -b:v 600k -maxrate 9.8M -bufsize 1835k -f vob "$work/film.mpg"
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=20:sample_rate=48000 -ac 2 -c:a ac3 \
  "$work/tone.ac3"
fixtures=$(cd "$(dirname "$0")/../../fixtures" && pwd)
cat > "$work/drive.sh" <<EOF
set -eu
. '$fixtures/close_program.sh'
QT_QPA_PLATFORM=xcb '$program' 300 '$work/film.mpg' '$work/tone.ac3' '$ready' '$state' '$saved' &
pid=\$!
for i in \$(seq 600); do [ -e '$ready' ] && break; sleep 0.1; done
# The places once they stop changing (up to two minutes: an instrumented
# build on a loaded machine writes its first state late).
last=
for i in \$(seq 240); do
  sleep 0.5
  now=\$(grep '^scale ' '$state' 2>/dev/null || true)
  [ -n "\$now" ] && [ "\$now" = "\$last" ] && break
  last=\$now
done
[ -n "\$last" ] || { echo "the program wrote no places"; exit 1; }
set -- \$(grep '^scale ' '$state'); sx=\$2; sy=\$3; sh=\$5
# The cursor: from the start to 150 px right, in the lower half.
xdotool mousemove \$((sx + 2)) \$((sy + sh - 6)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove \$((sx + 2 + 30 * step)) \$((sy + sh - 6)); sleep 0.05; done
xdotool mouseup 1
sleep 0.8
cp '$state' '$work/aftercursor'
# A mark at 300 px in the upper half, dragged 23 px on.
xdotool mousemove \$((sx + 300)) \$((sy + 5)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove \$((sx + 300 + 5 * step - 2)) \$((sy + 5)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
set -- \$(grep '^head0 ' '$state'); hx=\$((\$2 + 90)); hy=\$((\$3 + 24))
set -- \$(grep '^head2 ' '$state'); tx=\$((\$2 + 90)); ty=\$((\$3 + 24))
xdotool mousemove \$hx \$hy mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove \$hx \$((hy + (ty - hy) * step / 10)); sleep 0.1; done
sleep 0.5
xdotool mouseup 1
sleep 1.5
import -window root '$out'
cp '$state' '$work/final'
xdotool key F9
for i in \$(seq 50); do [ -e '$saved' ] && break; sleep 0.1; done
close_program \$pid
EOF
sh "$fixtures/xvfb_run.sh" -s "-screen 0 1280x900x24" sh "$work/drive.sh"
cat "$work/final"
marks=$(grep '^marks ' "$work/final")
set -- $marks
[ $# -eq 3 ] && [ "$2" = 0 ] && [ $(( $3 % 12 )) = 0 ] && [ "$3" -gt 0 ] || { echo "no second mark on a key frame"; exit 1; }
mark=$3
moved=$(sed -n 's/^cursor //p' "$work/aftercursor")
[ "$moved" -gt 0 ] || { echo "the cursor did not move"; exit 1; }
# Moving a stream changes the track, which puts the cursor back at the start.
cursor=$(sed -n 's/^cursor //p' "$work/final")
grep -q '^slots 0 0 1 0 0 0 0 0$' "$work/final" || { echo "the audio did not move to slot 3"; exit 1; }
[ -s "$saved" ] || { echo "the project was not saved"; exit 1; }
"$reader" "$saved" > "$work/read" || { echo "the saved project does not read"; exit 1; }
grep -e '^marks ' -e '^slots ' "$work/final" > "$work/shown"
echo "read back:"; cat "$work/read"
cmp -s "$work/read" "$work/shown" || { echo "the saved marks or slots differ from the editor's"; exit 1; }

pixel() {
  convert "$out" -format "%[pixel:p{$1,$2}]" info: |
    sed -e 's/^srgba\{0,1\}(\(.*\))$/\1/' -e 's/,1)$/)/'
}
# The preview shows the video's first picture: along its middle row most
# points are not the blank white the area had before any frame came.
set -- $(grep '^preview ' "$work/final"); px=$2; py=$3; pw=$4; ph=$5
white=0
for i in 1 2 3 4 5 6 7; do
  [ "$(pixel $((px + pw * i / 8)) $((py + ph / 2)))" = "255,255,255" ] && white=$((white + 1))
done
echo "white points along the preview's middle: $white of 7"
[ $white -le 2 ] || { echo "the preview shows no picture"; exit 1; }
set -- $(grep '^scale ' "$work/final"); sx=$2; sy=$3
# The cursor handle's top gradient row (scale top + 22) at its frame's pixel
# (one frame is 10 px at zoom 0).
top=$(pixel $((sx + cursor * 10)) $((sy + 22)))
echo "cursor handle top row: $top"
[ "$top" = "255,177,83" ] || { echo "the cursor handle's top row is not the first Color3seek colour"; exit 1; }
# The mark's line through the video bar ("Color3chap" line colour).
set -- $(grep '^videobar ' "$work/final"); bx=$2; by=$3
line=$(pixel $((bx + mark * 10)) $((by + 30)))
echo "mark line in the video bar: $line"
[ "$line" = "121,121,222" ] || { echo "the mark's line is not drawn through the bar"; exit 1; }
# And through the audio bars beside heads 1 (empty now) and 3 (the moved stream).
for head in head0 head2; do
  set -- $(grep "^$head " "$work/final")
  line=$(pixel $((bx + mark * 10)) $(($3 + 30)))
  echo "mark line in the audio bar beside $head: $line"
  [ "$line" = "121,121,222" ] || { echo "the mark's line is not drawn through the audio bar beside $head"; exit 1; }
done
