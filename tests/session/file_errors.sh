#!/bin/sh
# Errors about files say what is wrong and name the file, in the real
# program: a project that cannot be opened says whether it is missing,
# unreadable or damaged; a damaged video chosen for a track's video row says
# so and changes nothing, an NTSC-sized film at 23.976 pictures a second
# without pulldown is refused for its frame rate, and so is a subtitle file of random bytes or of
# none chosen for the subtitle row; a project whose media moved away names each file it
# cannot find and what uses it, on opening and in the build's log; a picture
# of no bytes named as a menu's background in a description, or dragged from
# the asset explorer, is named as damaged; a video cut off inside a pack named
# by a description is named as it is on the video row (it breaks off inside a
# picture) with the track that uses it.
# Usage: file_errors.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

# The projects' media sit in a short folder: the build log's row is read from
# the screen, cut at the list's edge, and must show the whole file and track.
# The asset explorer is shown the home folder's own media folder.
media=$TQ_WORK/m
projects=$HOME/projects
mkdir -p "$media" "$projects" "$HOME/media"
make_pal_video "$media/two.mpg" 3 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" two
head -c 5000 /dev/urandom >"$media/junk.mpg"
ff -f lavfi -i testsrc=size=720x480:rate=24000/1001:duration=1 -c:v mpeg2video -b:v 4M -an -f vob "$media/film.mpg" ||
  fail "ffmpeg could not make the film"
head -c 5000 /dev/urandom >"$media/noise.srt"
: >"$media/empty.srt"
: >"$media/zero.png"
: >"$HOME/media/zero.png"
sed 's|two.mpg</bkgnd>|zero.png</bkgnd>|' "$media/disc.xml" >"$media/zero.xml"

step 1 "projects that cannot be opened"
# A folder by a project's name: the system refuses to read it (as it does a
# file without read permission, which the tests' user may read anyway).
mkdir "$projects/folder.tqp"
head -c 600 /dev/urandom >"$projects/damaged.tqp"
start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/moved.tqp"
wait_window "^moved.tqp - Thornquaile$" >/dev/null || fail "not saved"
mv "$projects/moved.tqp" "$projects/kept.tqp"
# A project named to the running program (as a file manager hands it on)
# that is not there.
"$program" "$projects/moved.tqp" >>"$TQ_WORK/program.log" 2>&1
expect_message "a project that is not there" "moved." "does not exist"
"$program" "$projects/folder.tqp" >>"$TQ_WORK/program.log" 2>&1
expect_message "a project the system will not read" "folder." "cannot be read" "is a directory"
keys ctrl+o
file_dialog "^Open$" "$projects/damaged.tqp"
expect_message "a project of junk bytes" "damaged." "is damaged"
shot

step 2 "a damaged video and a film at 23.976 chosen for the video row"
focus_main
show_tab Track editor
rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
video=$(echo "$rows" | head -n 1)
# The row's menu: "Choose a file..." first.
click_popup $((MX + MW * 5 / 8)) "$video" 3
xdotool key Down Return
file_dialog "^Open$" "$media/junk.mpg"
expect_message "a damaged video" "junk.mpg" "is damaged"
# The film's size is NTSC's; the rate is what no disc takes.
click_popup $((MX + MW * 5 / 8)) "$video" 3
xdotool key Down Return
file_dialog "^Open$" "$media/film.mpg"
expect_message "a film at 23.976" "film.mpg" "cannot go on a dvd" "frame rate is not one a dvd takes"
shot

step 3 "subtitle files that give nothing"
# The subtitle row's menu, "Choose a file..." first: a file of random bytes,
# then an empty one, each refused naming it; the row stays as it was (and
# the project unchanged: opening the next project asks nothing).
subtitles=$(echo "$rows" | sed -n 3p)
[ -n "$subtitles" ] || fail "the track editor shows fewer than three rows: $(echo $rows)"
snap
row=$(pixel $((MX + MW * 5 / 8)) "$subtitles")
for file in noise.srt empty.srt; do
  click_popup $((MX + MW * 5 / 8)) "$subtitles" 3
  xdotool key Down Return
  file_dialog "^Open$" "$media/$file"
  expect_message "$file on the subtitle row" "$file" "cannot be used" "no subtitle could be read"
done
expect_pixel $((MX + MW * 5 / 8)) "$subtitles" "$row" "the subtitle row"
shot

step 4 "a project whose media moved away"
mv "$media" "$TQ_WORK/away"
# Nothing changed, so opening another project asks nothing first.
keys ctrl+o
file_dialog "^Open$" "$projects/kept.tqp"
expect_message "opening" "two.mpg of the track two does not exist"
wait_window "^kept.tqp - Thornquaile$" >/dev/null || fail "the project did not open"
maximise
keys F7
# The job list's row of the failed check names the file and its track: its message column is read
# alone, from its header down, so the panes beside it add nothing to the reading.
wait_word "$MX" $((MY + MH / 2)) "$MW" $((MH / 2)) Message || fail "no job list"
# shellcheck disable=SC2086
set -- $at
lx=$(($1 - 40))
ly=$(($2 - 12))
for try in $(seq 60); do
  snap
  log=$(read_text "$lx" "$ly" $((MX + MW - lx)) $((MY + MH - ly)) 6)
  case "$log" in *"two.mpg"*) break ;; esac
  sleep 0.5
done
shot
# The log is read from the screen: the track name's last letter is not always read right.
case "$log" in *"two.mpg of the track tw"*) ;; *) fail "the build's log names no file and track: \"$log\"" ;; esac
case "$log" in *no_such_file*) fail "the build's log says NO_SUCH_FILE: \"$log\"" ;; esac
ok "the build's log: \"$log\""
restore

step 5 "a picture of no bytes"
mv "$TQ_WORK/away" "$media"
keys ctrl+o
file_dialog "^Open$" "$media/zero.xml"
expect_message "a description naming it as a background" "zero.png of the menu main is damaged and is left out"
wait_window "^zero.xml - Thornquaile$" >/dev/null || fail "the description did not open"
focus_main
# The asset explorer's tab, its caption turned upright to be read.
snap
cx=$((MX + MW * 2 / 3))
cw=$((MW / 3))
ch=$((MH / 2))
convert "$shot" -crop "${cw}x$ch+$cx+$MY" +repage -rotate 90 -colorspace Gray -resize 300% "$TQ_WORK/turned.png"
at=$(OMP_THREAD_LIMIT=1 tesseract "$TQ_WORK/turned.png" - --psm 11 tsv 2>/dev/null | awk -F'\t' -v x="$cx" -v y="$MY" -v h="$ch" '
  NR > 1 && $12 == "Assets" { rx = ($7 + $9 / 2) / 3; ry = ($8 + $10 / 2) / 3; print int(x + ry), int(y + h - 1 - rx); exit }')
[ -n "$at" ] || fail "no Assets tab"
# shellcheck disable=SC2086
set -- $at
xdotool mousemove "$1" "$2" click 1
# The media folder in the list of the home folder, then its picture of no
# bytes dragged onto the menu canvas.
for try in $(seq 20); do
  snap
  at=$(word_at $((MX + MW * 3 / 4)) $((MY + MH / 2)) $((MW / 4)) $((MH / 4)) media) && break
  sleep 0.5
done
[ -n "$at" ] || fail "no media folder in the asset explorer"
# shellcheck disable=SC2086
set -- $at
xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
for try in $(seq 20); do
  snap
  at=$(word_at $((MX + MW * 3 / 4)) $((MY + MH / 2)) $((MW / 4)) $((MH / 2)) zero.png) && break
  sleep 0.5
done
[ -n "$at" ] || fail "no zero.png in the asset explorer"
# shellcheck disable=SC2086
set -- $at
drag "$1" "$2" $((MX + MW / 3)) $((MY + MH / 2)) 12
expect_message "a drag from the asset explorer" "zero.png cannot be" "used: the file is damaged"

step 6 "a description naming a cut video"
mkdir -p "$HOME/cut"
head -c $(($(stat -c %s "$media/two.mpg") / 2 + 1000)) "$media/two.mpg" >"$HOME/cut/cut.mpg"
write_description "$HOME/cut/cut.xml" cut
keys ctrl+o
file_dialog "^Open$" "$HOME/cut/cut.xml"
expect_message "a description naming a cut video" "cut.mpg of the track cut is damaged" "breaks off inside a picture"
wait_window "^cut.xml - Thornquaile$" >/dev/null || fail "the description did not open"
quit
expect_no_crash_report
echo "file errors passed"
