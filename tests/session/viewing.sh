#!/bin/sh
# Looking at an object changes nothing in the project. A saved project whose
# track keeps chapter marks between key frames (as an older version saved
# them) is opened and the track chosen in the project tree, which shows it in
# the track editor; nothing else is done. Closing (Alt+F4) then asks nothing
# and leaves the file alone, and a Save writes the marks where they were.
# One click on a mark's flag, only to choose it, moves nothing either: the
# properties show the mark, and closing asks nothing.
# Usage: viewing.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

projects=$HOME/projects
project=$projects/marks.tqp
mkdir -p "$projects"

# Opens the project and shows its track: the track chosen in the tree, then
# the track editor's time display waited for.
show_track() {
  start "$project"
  close_tip
  maximise
  click_words $MX $((MY + 60)) 230 $((MH / 3)) One
  show_tab Track editor
  wait_time_display 50
}
# Fails when the program asks a question (its box titled as the program).
no_question() {
  if [ -n "$(named "^Thornquaile$")" ]; then
    shot asked
    fail "closing asked to save a project whose track was only looked at"
  fi
}
# The marks of the project file's track, as the reader prints them.
marks_saved() { project_facts | sed -n 's/^track 0 still [0-9]* marks //p'; }

step 1 "marks between key frames"
# one.mpg has a key frame every 12 frames: none of these but 0 is one.
make_one_track_disc
start_saved_as "$project"
quit
"${TQ_MARKS_WRITER:?the marks writer}" "$project" 0 0 19 38 56 94 113 131 || fail "the marks could not be written"
marks=$(marks_saved)
[ "$marks" = "0/0 19/0 38/0 56/0 94/0 113/0 131/0" ] || fail "the project holds the marks $marks"
ok "the project's track has marks at $marks"

step 2 "looked at and closed"
show_track
shot
stamp=$(file_stamp "$project")
keys alt+F4
program_ends 30 Alt+F4 no_question
[ "$(file_stamp "$project")" = "$stamp" ] || fail "closing wrote the project"
ok "closing asked nothing"

step 3 "looked at and saved"
show_track
save_with_keys "$project"
got=$(marks_saved)
[ "$got" = "$marks" ] || fail "the save moved the marks from $marks to $got"
ok "the save kept the marks at $got"
quit

step 4 "a mark's flag clicked"
# The flag right of the start mark's is the mark at frame 19's.
show_track
pane_areas
track_scale
flag=$(mark_flag $((left + 10)) "$upper" $((MW / 2)))
[ -n "$flag" ] || fail "no mark's flag on the scale"
stamp=$(file_stamp "$project")
xdotool mousemove "$flag" "$upper" click 1
# shellcheck disable=SC2086
wait_word $props Chapter || fail "a click on the mark's flag did not choose the mark"
shot
keys alt+F4
program_ends 30 Alt+F4 no_question
[ "$(file_stamp "$project")" = "$stamp" ] || fail "closing wrote the project"
got=$(marks_saved)
[ "$got" = "$marks" ] || fail "the click moved the marks from $marks to $got"
ok "a click on the mark's flag chose it and moved nothing"
expect_no_crash_report
echo "viewing passed"
