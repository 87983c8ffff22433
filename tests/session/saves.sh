#!/bin/sh
# Saves and writes that must not destroy a file of the user's, in the real
# program: Save of a project read from an XML description asks for a project
# name (the description's, with the project extension) and leaves the
# description as it was; a save through a symbolic link replaces the file the
# link names, keeps its permission bits and leaves the link; the stream
# conversion tool asks before it replaces an existing output (No leaves it),
# and refuses an output that is its input, saying so.
# Usage: saves.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
real=$HOME/real
mkdir -p "$media" "$projects" "$real"

make_pal_video "$media/one.mpg" 2 || fail "ffmpeg could not make the media"
# A program stream holding only MPEG audio, and an older file of the name
# the tool derives for its audio stream.
ff -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:a mp2 -b:a 192k -f vob "$media/song.mpg" ||
  fail "ffmpeg could not make the song"
ff -f lavfi -i sine=frequency=300:sample_rate=48000:duration=5 -c:a mp2 -b:a 192k -f mp2 "$media/song.mpa" ||
  fail "ffmpeg could not make the older song"
cp "$media/song.mpa" "$TQ_WORK/song-before.mpa"
write_description "$media/disc.xml" one
cp "$media/disc.xml" "$TQ_WORK/disc.xml"

step 1 "save of a description"
start "$media/disc.xml"
close_tip
focus_main
keys ctrl+s
dialog=$(wait_window "^Save") || fail "Save of a project read from a description asked for no name"
shot dialog
# The name proposed is taken as it stands.
give_keyboard "$dialog" 40 40
xdotool key Return
wait_gone "^Save" || fail "the Save dialog stays"
wait_window "^disc.tqp - Thornquaile$" >/dev/null || fail "the project was not saved as disc.tqp"
[ -s "$media/disc.tqp" ] || fail "no disc.tqp beside the description"
cmp -s "$media/disc.xml" "$TQ_WORK/disc.xml" || fail "the description was written"
ok "saved as disc.tqp; the description untouched"
# From then on Save writes the project file without asking.
stamp=$(file_stamp "$media/disc.tqp")
keys ctrl+s
wait_replaced "$media/disc.tqp" "$stamp" || fail "a second Save did not write disc.tqp"
[ -z "$(named '^Save')" ] || fail "a second Save asked for a name again"
cmp -s "$media/disc.xml" "$TQ_WORK/disc.xml" || fail "the description was written by the second Save"
ok "a second Save wrote disc.tqp"

step 2 "save through a link"
cp "$media/disc.tqp" "$real/project.tqp"
chmod 640 "$real/project.tqp"
ln -s ../real/project.tqp "$projects/link.tqp"
keys ctrl+o
file_dialog "^Open$" "$projects/link.tqp"
wait_window "^link.tqp - Thornquaile$" >/dev/null || fail "the project was not opened through its link"
# A change: a new menu from the Project menu.
menu Project Down Return
sleep 1
stamp=$(file_stamp "$real/project.tqp")
keys ctrl+s
wait_replaced "$real/project.tqp" "$stamp" || fail "Save did not replace the file the link names"
shot saved
[ -L "$projects/link.tqp" ] || fail "the link was replaced by a file"
[ "$(readlink "$projects/link.tqp")" = "../real/project.tqp" ] || fail "the link names $(readlink "$projects/link.tqp")"
[ "$(stat -c %a "$real/project.tqp")" = 640 ] || fail "the saved file's permissions are $(stat -c %a "$real/project.tqp")"
cmp -s "$real/project.tqp" "$media/disc.tqp" && fail "the file the link names holds the project as it was"
[ "$(ls -A "$projects")" = link.tqp ] || fail "the link's folder holds $(ls -A "$projects" | tr '\n' ' ')"
[ "$(ls -A "$real")" = project.tqp ] || fail "the project's folder holds $(ls -A "$real" | tr '\n' ' ')"
ok "the named file replaced (mode 640), the link kept"

step 3 "conversion asks before replacing"
open_conversion_tool
# The Streams tab, its input's Browse button, the song chosen: the output
# name becomes song.mpa, which exists.
xdotool mousemove $((DX + 128)) $((DY + 21)) click 1
sleep 0.5
click_popup $((DX + 166)) $((DY + 179))
file_dialog "^Open$" "$media/song.mpg"
sleep 1
shot chosen
convert_now() { xdotool mousemove $((DX + 404)) $((DY + 398)) click 1; }
before=$(shown_windows)
convert_now
box=$(new_window "$before" titled) || fail "Convert replaced song.mpa without asking"
[ "$(xdotool getwindowname "$box")" = "Save the MPEG stream as" ] ||
  fail "the question's caption is \"$(xdotool getwindowname "$box")\""
shot question
geometry "$box"
expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 6 "the question" "song.mpa" "already exists" "replace"
give_keyboard "$box" 20 20
xdotool key alt+n
wait_gone "^Save the MPEG stream as$" || fail "No left the question open"
sleep 1
cmp -s "$media/song.mpa" "$TQ_WORK/song-before.mpa" || fail "No: song.mpa changed"
ok "No: song.mpa as it was ($(stat -c %s "$media/song.mpa") bytes)"
stamp=$(file_stamp "$media/song.mpa")
before=$(shown_windows)
convert_now
box=$(new_window "$before" titled) || fail "the second Convert asked nothing"
give_keyboard "$box" 20 20
xdotool key alt+y
wait_replaced "$media/song.mpa" "$stamp" || fail "Yes: song.mpa was not written"
for i in $(seq 100); do
  cmp -s "$media/song.mpa" "$TQ_WORK/song-before.mpa" || break
  sleep 0.1
done
cmp -s "$media/song.mpa" "$TQ_WORK/song-before.mpa" && fail "Yes: song.mpa holds the older song"
ok "Yes: song.mpa replaced"

step 4 "conversion refuses its input as output"
cp "$media/song.mpg" "$TQ_WORK/song.mpg"
ln -s song.mpg "$media/same.mpa"
sleep 2
for output in "$media/song.mpg" "$media/same.mpa"; do
  xdotool mousemove $((DX + 299)) $((DY + 231)) click 1
  xdotool key ctrl+a
  xdotool type --delay 10 "$output"
  before=$(shown_windows)
  convert_now
  box=$(new_window "$before" titled) || fail "an output that is the input ($output) was not refused"
  shot refused
  geometry "$box"
  expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 6 "the refusal" "is the input"
  give_keyboard "$box" 20 20
  xdotool key Return
  for i in $(seq 100); do
    shown_windows | grep -qx "$box" || break
    sleep 0.1
  done
  cmp -s "$media/song.mpg" "$TQ_WORK/song.mpg" || fail "the input changed ($output)"
done
ok "refused, the input kept"
give_keyboard "$tool" 20 20
xdotool key Escape
wait_gone "^Stream conversion$" || fail "the tool stays open"
quit
expect_no_crash_report
echo "saves passed"
