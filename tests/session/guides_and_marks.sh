#!/bin/sh
# Changes that must reach the file, in the real program: a guide dragged on
# the menu editor's ruler marks the project modified (closing asks to save)
# and is one undo step per drag; making chapter marks again over marks that
# chapter-menu buttons lead to first asks, naming how many jumps would lose
# their target, and No changes nothing.
# Usage: guides_and_marks.sh <thornquaile> <output folder>
# TQ_FACTS_READER names the reader that prints a saved project's values.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

projects=$HOME/projects
project=$projects/marks.tqp
mkdir -p "$projects"
make_one_track_disc

# A dialog titled $1; DX DY are its client area's corner.
dialog_at() {
  dialog=$(wait_window "$1") || fail "no $1 dialog"
  geometry "$dialog"
  DX=$X
  DY=$Y
}
# The context menu of the time scale's upper half, its entry reached with
# the keys given (Down Return: Create chapter marks...).
scale_menu() {
  focus_main
  click_popup $((MX + 760)) "$scale" 3
  xdotool key --delay 120 "$@"
}
# Create chapter marks... with the count $1, spread over the whole video.
create_marks() {
  scale_menu Down Return
  dialog_at "^Chapter marks$"
  give_keyboard "$dialog" 20 20
  xdotool key ctrl+a
  xdotool type "$1"
  xdotool mousemove $((DX + 150)) $((DY + 126)) click 1
}

step 1 "open"
# Maximised, the properties pane shows its fields without scrolling.
start_saved_as "$project"
shot

step 2 "guide"
# The menu editor shows the menu; its horizontal ruler lies above the
# canvas. A press on the ruler places a guide that follows the drag.
ruler=$((MY + 128))
drag $((MX + 500)) "$ruler" $((MX + 560)) "$ruler"
shot dragged
keys alt+F4
box=$(wait_message) || fail "closing after a guide drag did not ask to save"
kill -0 "$pid" 2>/dev/null || fail "the program closed"
shot question
give_keyboard "$box" 20 20
xdotool key Escape
wait_closed "$box" || fail "Escape left the question open"
kill -0 "$pid" 2>/dev/null || fail "Cancel closed the program"
ok "the guide drag counts as a change: closing asked"
# A second guide, then Undo: the second goes, the first stays.
drag $((MX + 700)) "$ruler" $((MX + 740)) "$ruler"
keys ctrl+z
sleep 1
save_with_keys "$project"
guides=$(project_facts | sed -n 's/^menu 0 .*guides \(.*\) |.*/\1/p')
echo "guides after the undo: $guides"
[ "$(echo "$guides" | wc -w)" = 1 ] || fail "one undo step took back \"$guides\" instead of one guide"
shot undone
ok "one undo step took back exactly the second guide drag"

step 3 "chapter menus"
click_at 76 159 1
click_at 354 71 1
scale=$(timeline_scale $((MX + 300)) $((MY + 650)) $((MY + 950))) || fail "the track editor shows no time scale"
create_marks 4
wait_gone "^Chapter marks$" || fail "the chapter marks dialog stays"
# Create chapter menus: a menu of the first style, still buttons.
scale_menu Up Return
dialog_at "^Chapter menu style$"
xdotool mousemove $((DX + 91)) $((DY + 296)) click 1
sleep 0.3
xdotool mousemove $((DX + 29)) $((DY + 224)) click 1
sleep 0.3
xdotool mousemove $((DX + 450)) $((DY + 465)) click 1
wait_gone "^Chapter menu style$" || fail "the chapter menu style dialog stays"
sleep 1
save_with_keys "$project"
saved_facts=$(project_facts)
echo "$saved_facts"
targets=$(echo "$saved_facts" | grep -c 'target CDvdTrackMark ' || true)
[ "$targets" -ge 4 ] || fail "the chapter menus lead to $targets chapters"
shot menus

step 4 "chapter marks again"
create_marks 2
box=$(wait_message) || fail "new chapter marks replaced $targets jumps' targets without asking"
geometry "$box"
shot question
expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 6 "the question" "clears $targets jump targets"
give_keyboard "$box" 20 20
xdotool key alt+n
wait_closed "$box" || fail "No left the question open"
save_with_keys "$project"
after=$(project_facts)
if [ "$after" != "$saved_facts" ]; then
  echo "$saved_facts" >"$TQ_WORK/before.txt"
  echo "$after" >"$TQ_WORK/after.txt"
  diff "$TQ_WORK/before.txt" "$TQ_WORK/after.txt" || true
  fail "No changed the project"
fi
ok "No kept the $targets chapters the buttons lead to"
quit
expect_no_crash_report
echo "guides and marks passed"
