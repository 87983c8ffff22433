#!/bin/sh
# Errors about files say what is wrong and name the file, in the real
# program: a project that cannot be opened says whether it is missing,
# unreadable or damaged; a project whose media moved away names each file it
# cannot find and what uses it, on opening and in the build's log.
# Usage: file_errors.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
mkdir -p "$media" "$projects"
make_pal_video "$media/two.mpg" 3 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" two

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

step 2 "a project whose media moved away"
mv "$media" "$HOME/media-away"
keys ctrl+o
file_dialog "^Open$" "$projects/kept.tqp"
expect_message "opening" "two.mpg of the track two does not exist"
wait_window "^kept.tqp - Thornquaile$" >/dev/null || fail "the project did not open"
maximise
keys F7
# The job list's row of the failed check names the file and its track.
for try in $(seq 60); do
  snap
  log=$(read_text "$MX" $((MY + MH / 2)) "$MW" $((MH / 2)) 6)
  case "$log" in *"two.mpg"*) break ;; esac
  sleep 0.5
done
shot
case "$log" in *"two.mpg of the track two"*) ;; *) fail "the build's log names no file and track: \"$log\"" ;; esac
case "$log" in *no_such_file*) fail "the build's log says NO_SUCH_FILE: \"$log\"" ;; esac
ok "the build's log: \"$log\""
quit
expect_no_crash_report
echo "file errors passed"
