#!/bin/sh
# Two copies of the real program on one project: each opens it and changes
# it, the first saves; the second's save then asks before it replaces the
# first copy's save, naming the file and that another program changed it. No
# leaves the first copy's save in the file; Yes replaces it.
# Usage: two_copies.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 2 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one
project=$media/disc.tqp
other=
trap 'session_cleanup; [ -z "$other" ] || kill -9 "$other" 2>/dev/null; true' EXIT

# The copy whose process is $1 and main window $2 is the one driven from now on.
drive() {
  pid=$1
  main=$2
  focus_main
}

# A change: $1 new menus from the Project menu. The keys that follow go to
# the same window after these, so its save holds them.
change() {
  for i in $(seq "$1"); do
    menu Project Down Return
  done
}

step 1 "the project in two copies"
start "$media/disc.xml"
close_tip
focus_main
# Saved under the name proposed: disc.tqp beside the description.
keys ctrl+s
dialog=$(wait_window "^Save") || fail "Save asked for no name"
give_keyboard "$dialog" 40 40
xdotool key Return
wait_gone "^Save" || fail "the Save dialog stays"
wait_window "^disc.tqp - Thornquaile$" >/dev/null || fail "the project was not saved as disc.tqp"
first=$pid
first_main=$main
# The second copy, started on its own (a path on its command line would be
# handed to the first), opens the same project.
"$program" >>"$TQ_WORK/program.log" 2>&1 &
pid=$!
other=$pid
main=$(wait_window " - Thornquaile$") || fail "the second copy shows no window"
close_tip
focus_main
keys ctrl+o
file_dialog "^Open$" "$project"
wait_window "^disc.tqp - Thornquaile$" >/dev/null || fail "the second copy did not open disc.tqp"
second_main=$main
shot

step 2 "both change it, the first saves"
# Different changes: the two saves differ.
drive "$first" "$first_main"
change 1
drive "$other" "$second_main"
change 2
drive "$first" "$first_main"
stamp=$(file_stamp "$project")
keys ctrl+s
wait_replaced "$project" "$stamp" || fail "the first copy's Save did not write disc.tqp"
[ -z "$(named "^Thornquaile$")" ] || fail "the first copy's own file asked a question"
cp "$project" "$TQ_WORK/first-save.tqp"
ok "the first copy saved"

step 3 "the second copy's save asks"
drive "$other" "$second_main"
# The question, or the file replaced without one.
ask() {
  stamp=$(file_stamp "$project")
  keys ctrl+s
  for i in $(seq 300); do
    box=$(named "^Thornquaile$" | head -n 1 || true)
    [ -n "$box" ] && return 0
    [ "$(file_stamp "$project")" != "$stamp" ] && fail "the second copy replaced the first copy's save without asking"
    sleep 0.1
  done
  fail "the second copy's Save neither asked nor saved"
}
ask
shot question
message_text "$box"
packed=$(echo "$said" | tr -d ' ')
for text in disc.tqp "changed by another program"; do
  case "$packed" in *"$(echo "$text" | tr -d ' ')"*) ;; *) fail "the question says \"$said\", no \"$text\"" ;; esac
done
ok "the question: \"$said\""
give_keyboard "$box" 20 20
xdotool key n
wait_gone "^Thornquaile$" || fail "No left the question open"
cmp -s "$project" "$TQ_WORK/first-save.tqp" || fail "No: the first copy's save was replaced"
ok "No: the first copy's save kept"
ask
give_keyboard "$box" 20 20
xdotool key y
wait_gone "^Thornquaile$" || fail "Yes left the question open"
wait_replaced "$project" "$stamp" || fail "Yes: disc.tqp was not written"
cmp -s "$project" "$TQ_WORK/first-save.tqp" && fail "Yes: disc.tqp holds the first copy's save"
[ -z "$(find "$media" -name '*.saving')" ] || fail "a temporary file is left: $(find "$media" -name '*.saving')"
ok "Yes: the second copy's project saved"
shot

step 4 "both close"
quit
other=
drive "$first" "$first_main"
quit
expect_no_crash_report
echo "two copies passed"
