#!/bin/sh
# The user ends the program and confirms it while a later start
# (`thornquaile other.xml`, as the file manager starts it) hands a document
# over during the question: the program asks once and ends with 0, and the
# handed document is not lost: a new start of the program opens it.
#   1: File > Exit, "save changes?" answered Yes: mine.tqp is saved;
#   2: File > Exit, answered No;
#   3: Alt+F4 during a build, "Stop the build and close?" answered Yes.
# Each case is a copy the session starts itself (its exit status is read);
# the new start it leaves is closed before the next.
# Usage: exit_hand_over.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 4 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one
make_pal_video "$media/other.mpg" 4 color=c=blue || fail "ffmpeg could not make the media"
write_description "$media/other.xml" other
project=$media/mine.tqp

# The program's question is the box $box and a later start hands the
# document $1 over while it shows; then the key $2 answers it. The program
# must end with 0 within a minute, asking nothing more and opening nothing
# meanwhile ($3 names the answer).
hand_over_and_answer() {
  message_text "$box"
  echo "the question: \"$said\""
  second_copy "$1" "$box"
  give_keyboard "$box" 20 20
  xdotool key "$2"
  handed=$(basename "$1")
  for i in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    again=$(named "^Thornquaile$" | grep -vx "$box" | head -n 1 || true)
    [ -z "$again" ] || { message_text "$again"; shot again; fail "after $3 the program showed another box: \"$said\""; }
    [ -z "$(named "^$handed - Thornquaile$")" ] || { shot; fail "after $3 the ending program opened $handed"; }
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { shot; fail "the program still runs a minute after $3"; }
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code after $3"
  ok "the program ended with 0 after $3, asking once"
}

# A new start of the program shows the handed document $1 (up to 60 s):
# its tip is closed, and it is closed again (nothing changed, nothing asked).
new_start_opens() {
  main=$(wait_window_any "^$1 - Thornquaile$") || { shot; fail "no new start of the program opened $1"; }
  pid=$(xdotool getwindowpid "$main")
  ok "a new start of the program (process $pid) opened $1"
  close_tip
  shot new-start
  focus_main
  xdotool key alt+F4
  for i in $(seq 300); do
    alive "$pid" || break
    answer_no_to_saving
    sleep 0.1
  done
  alive "$pid" && fail "the new start still runs 30 s after Alt+F4"
  pid=
}

step 1 "exit answered yes"
start_saved_as "$project"
# A change: a new menu from the Project menu.
menu Project Down Return
stamp=$(file_stamp "$project")
menu File Up Return
box=$(wait_window "^Thornquaile$") || fail "File > Exit did not ask to save"
hand_over_and_answer "$media/other.xml" alt+y "Yes to saving"
wait_replaced "$project" "$stamp" || fail "mine.tqp was not saved"
ok "mine.tqp saved"
new_start_opens other.xml

step 2 "exit answered no"
start "$media/other.xml"
close_tip
focus_main
menu Project Down Return
menu File Up Return
box=$(wait_window "^Thornquaile$") || fail "File > Exit did not ask to save"
hand_over_and_answer "$project" alt+n "No to saving"
new_start_opens mine.tqp

step 3 "closed during a build"
long_build_description "$media/build.xml"
start "$media/build.xml"
close_tip
focus_main
start_build
keys alt+F4
box=$(wait_window "^Build$") || fail "Alt+F4 during the build did not ask"
hand_over_and_answer "$media/other.xml" alt+y "Yes to stopping the build"
new_start_opens other.xml

expect_no_crash_report
echo "exit hand over passed"
