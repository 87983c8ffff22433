#!/bin/sh
# The project wizard finished with "finish and build" while a build runs: the
# wizard's large video is indexed under its progress dialog, the user is told
# once that the project changed during the build, the running build goes on
# to its end and no second build starts; the new project holds the file.
# Usage: wizard_in_build.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
video="-c:v mpeg2video -g 12 -bf 2 -b:v 8M -maxrate 9M -bufsize 1835k"
# A short clip for the first project, and a large file (about 300 MB) whose
# indexing lasts long enough to be seen: ten seconds repeated, time stamps
# running on.
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=10 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
  $video -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/clip.mpg" || fail "ffmpeg could not make the clip"
ff -stream_loop 29 -i "$media/clip.mpg" -c copy -f vob "$media/big.mpg" || fail "ffmpeg could not make the large file"
# The first project: two tracks and six menus with moving backgrounds, whose
# encoding keeps the build busy while the wizard runs (each button elsewhere,
# so that no menu is taken from the build cache).
menus=
for n in 1 2 3 4 5 6; do
  menus="$menus<menu><name>Menu $n</name><bkgnd size=\"720,576\">clip.mpg</bkgnd><buttons><button><name>Play</name>"
  menus="$menus<pos>$((40 * n)),80,$((40 * n + 160)),170</pos><target type=\"3\" index0=\"0\"/></button></buttons></menu>"
done
cat >"$media/first.xml" <<XML
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <name>First</name>
  <menus>$menus</menus>
  <tracks>
    <track><name>One</name><video>clip.mpg</video><audio>clip.mpg</audio><end type="1" index0="0"/></track>
    <track><name>Two</name><video>clip.mpg</video><audio>clip.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
  <title type="1" index0="0"/>
</dvd>
XML

building() { snap; near "$(pixel $((MX + 448)) $((MY + 42)))" "212,212,212"; }
# A build writes its disc folder only at its end.
discs() { find "$HOME/Documents" -name VIDEO_TS -type d 2>/dev/null; }

step 1 "a build runs"
start
tip=$(wait_window "^Tip of the day$") || fail "no tip of the day"
give_keyboard "$tip" 100 100
xdotool key Escape
wait_gone "^Tip of the day$" || fail "the tip did not close"
keys ctrl+o
file_dialog "^Open$" "$media/first.xml"
wait_window "^first.xml - Thornquaile$" >/dev/null || fail "the description did not open"
keys F7
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "Build is off during the build"
shot

step 2 "wizard"
menu Project Down Down Down Down Return
wizard=$(wait_window "^Project wizard$") || fail "no wizard"
geometry "$wizard"
WX=$X
WY=$Y
# The tracks page (second in the list): Add, the large file.
xdotool mousemove $((WX + 72)) $((WY + 71)) click 1
sleep 0.5
xdotool mousemove $((WX + 635)) $((WY + 47)) click 1
file_dialog "^Open$" "$media/big.mpg"
sleep 1
# The finish page: "finish and build".
xdotool mousemove $((WX + 72)) $((WY + 191)) click 1
sleep 0.5
xdotool mousemove $((WX + 204)) $((WY + 88)) click 1
sleep 0.3
shot finish-page
# (the wizard covers the tool bar)
[ -z "$(discs)" ] || fail "the first build ended before the wizard finished (make it longer)"
ok "the first build still runs"

step 3 "index dialog"
# Finish: the open project is not modified, so nothing is asked; the large
# file is indexed under its progress dialog. The index takes well under a
# second, which may end the dialog before the window manager has shown it:
# it is looked for among the program's windows, shown or not.
xdotool mousemove $((WX + 545)) $((WY + 460)) click 1
index=
for i in $(seq 1200); do
  index=$(xsearch --pid "$pid" --name "^Indexing big.mpg$" | head -n 1 || true)
  [ -n "$index" ] && break
  sleep 0.05
done
[ -n "$index" ] || fail "no progress dialog while the large file is indexed"
shot
wait_gone "^Indexing big.mpg$" 1800 || fail "the progress dialog stays"
ok "the progress dialog came while big.mpg was indexed"

step 4 "told once"
box=$(wait_window "^Build$") || fail "the change during the build was not said"
shot
[ "$(named '^Build$' | wc -l)" = 1 ] || fail "more than one box"
give_keyboard "$box" 20 20
xdotool key Return
wait_gone "^Build$" || fail "the box stays"
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
sleep 1
[ -z "$(named '^Build$')" ] || fail "told a second time"
ok "told once that the project changed during the build"

step 5 "one build"
# The wizard's build was posted while the first one ran, and was dropped.
focus_main
building || fail "the first build ended before the wizard's build was posted (make it longer)"
for i in $(seq 1800); do
  building || break
  sleep 0.1
done
building && fail "the first build did not end"
# The posted build was not started afterwards: Build stays on, no box.
for i in $(seq 10); do
  building && fail "a second build started"
  sleep 0.5
done
[ -z "$(named '^Build$')" ] || fail "a box after the build"
disc=$(discs)
[ "$(echo "$disc" | grep -c .)" = 1 ] || fail "discs written: $disc"
titles=$(lsdvd "$(dirname "$disc")" 2>/dev/null | grep -c '^Title: ' || true)
[ "$titles" = 2 ] || fail "the disc holds $titles titles: not the first project's two"
ok "one build: the first project's disc, with its two titles"
shot

step 6 "the project holds the file"
menu File Down Down Down Down Return
file_dialog "^Save" "$HOME/new.tqp"
wait_window "^new.tqp - Thornquaile$" >/dev/null || fail "the title bar does not name the saved project"
# Paths are stored as UTF-16 text.
strings -e l "$HOME/new.tqp" | grep -q "big.mpg" || fail "the saved project does not name big.mpg"
ok "the new project's track is big.mpg"
shot
quit
expect_no_crash_report
echo "wizard in build passed"
