#!/bin/sh
# Files dragged from another program (a uri-list through the X server) onto
# the real program's drop windows, each drop finished on an entry of the drop
# strip: every entry does to the project what it says, a new item stands where
# the drag stopped, and a drop that makes nothing leaves the project as it
# was and says why. A video cut off inside a picture is used as far as it
# goes, and the program says so. A drag cancelled with Escape over a strip
# takes the strip away. TQ_FACTS_READER names the project reader.
# Usage: foreign_drops.sh <thornquaile> <output folder> <foreign_drag_source>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
source_program=$(readlink -f "$3")

media=$HOME/media
projects=$HOME/projects
mkdir -p "$media" "$projects"
convert -size 320x240 xc:orange "PNG32:$media/orange.png"
convert -size 320x240 xc:blue "PNG32:$media/blue.png"
# What makes nothing, in a folder of its own: a picture of junk bytes.
mkdir -p "$HOME/junk"
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 \
  -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/clip.mpg" ||
  fail "ffmpeg could not make the media"
{ printf '\211PNG\r\n\032\n'; head -c 3000 /dev/urandom; } >"$HOME/junk/junk.png"
# The first 2 KB of a video: one whole pack, but its first picture cut off.
head -c 2048 "$media/clip.mpg" >"$HOME/junk/first.mpg"
# A video cut inside a pack half way: the pictures before the cut are whole.
mkdir -p "$HOME/cut"
head -c $(($(stat -c %s "$media/clip.mpg") / 2 + 1000)) "$media/clip.mpg" >"$HOME/cut/cut.mpg"

step 1 "a picture as background"
start
close_tip
focus_main
# A point well inside the menu canvas.
CX=$((MX + 400))
CY=$((MY + 300))
shot before
drop_file orange.png "$CX" "$CY" 2
expect_pixel $((CX - 60)) $((CY + 40)) "255,165,0" "the background is the dropped picture"
shot

step 2 "a drag cancelled with Escape over the strip"
# An in-program drag would do as well; the stranger's drag is cancelled by
# its own process, as a file manager's is.
stranger orange.png
shown=$(shown_windows | sort)
xdotool mousemove "$SX" "$SY"
sleep 0.2
xdotool mousedown 1
for i in $(seq 30); do
  xdotool mousemove $((SX + (CX + 40 - SX) * i / 30)) $((SY + (CY - 60 - SY) * i / 30))
  sleep 0.04
done
strip=
for i in $(seq 100); do
  for id in $(shown_windows | sort); do
    echo "$shown" | grep -qx "$id" || { strip=$id; break; }
  done
  [ -n "$strip" ] && break
  sleep 0.1
done
[ -n "$strip" ] || { xdotool mouseup 1; fail "no drop strip"; }
geometry "$strip"
for i in 1 2 3 4 5 6; do
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 20 + i))
  sleep 0.1
done
sleep 0.5
xdotool key Escape
xdotool mouseup 1
stranger_done
for i in $(seq 50); do
  shown_windows | grep -qx "$strip" || break
  sleep 0.1
done
shot
shown_windows | grep -qx "$strip" && fail "the strip stays after the drag was cancelled"
ok "the strip went with the cancelled drag"

step 3 "a new button where the drag stopped"
BX=$((CX - 40))
BY=$((CY + 60))
drop_file blue.png "$BX" "$BY" 0
expect_pixel "$DX" "$DY" "0,0,255" "the new button stands at the drop point"
expect_pixel $((DX - 20)) "$DY" "0,0,255" "the new button is centred on the drop point"
shot

step 4 "drops that make nothing"
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/before.tqp"
wait_window "^before.tqp - Thornquaile$" >/dev/null || fail "not saved"
# Each says why, naming the file.
for file in ../nonexistent/walk/missing.mpg:"does not" ../junk/junk.png:"is dam" ../junk/first.mpg:"is dam"; do
  why=${file#*:}
  file=${file%%:*}
  stranger "$file"
  drag "$SX" "$SY" $((CX + 60)) $((CY - 80))
  stranger_done
  expect_message "dropped $file" "$(basename "$file") cannot be used" "$why"
done
focus_main
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/after.tqp"
wait_window "^after.tqp - Thornquaile$" >/dev/null || fail "not saved"
cmp -s "$projects/before.tqp" "$projects/after.tqp" ||
  fail "the drops changed the project: $(stat -c %s "$projects/before.tqp") bytes before, $(stat -c %s "$projects/after.tqp") after"
ok "the project is as it was"

step 5 "a video cut inside a pack"
# On the background, clear of the new button.
stranger ../cut/cut.mpg
drag_to_strip "$SX" "$SY" $((CX + 200)) $((CY - 100)) 3 any
stranger_done
expect_message "a cut video as background" "cut.mpg is dam" "first 2"
project=$projects/after.tqp
save_with_keys "$project"
project_facts | grep -qx "media menu 0 background cut.mpg" || fail "the cut video is not the background: $(project_facts)"
ok "the cut video is the background"
quit
expect_no_crash_report
echo "foreign drops passed"
