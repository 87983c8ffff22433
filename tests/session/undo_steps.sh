#!/bin/sh
# One thing done, one undo step, in the real program: text typed into a menu
# text's field after a committed part, then Undo with the caret still there,
# takes back only the new typing and Redo gives it back; one drag of a button
# colour's contrast slider is undone whole by one Undo; a video dropped from
# another program on the menu as a new button with its track is undone whole
# by one Undo and comes back linked by one Redo. Each is checked in the saved
# project.
# Usage: undo_steps.sh <thornquaile> <output folder> text|contrast|drop
# [<foreign_drag_source>] (each part on a program of its own; the drop comes
# from another program). TQ_FACTS_READER names the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?text, contrast or drop}
session_enter "$0" "$@"

projects=$HOME/projects
project=$projects/steps.tqp
mkdir -p "$projects"
make_one_track_disc

# The facts the saved project holds after the keys given (none: as it is)
# that match the pattern $1 (grep).
saved() {
  pattern=$1
  shift
  [ $# = 0 ] || { keys "$@"; sleep 1; }
  save_with_keys "$project"
  project_facts | grep "$pattern" || true
}
expect_saved() {
  got=$(saved "$@")
  [ "$got" = "$EXPECTED" ] || fail "$WHAT: the file holds \"$got\", expected \"$EXPECTED\""
  ok "$WHAT ($got)"
}
# The left column of the main window: the project tree over the properties.
left_column() { echo "$MX $((MY + 60)) 230 $((MH - 60))"; }

start_saved_as "$project"
shot

if [ "$part" = text ]; then
  step 1 "text typed after a committed part"
  # A double-click on the menu's free right half puts a text there; its
  # pane shows the text under the font box.
  find_picture
  # shellcheck disable=SC2046
  set -- $(on_menu 500 380)
  xdotool mousemove "$1" "$2" click 1
  sleep 0.5
  xdotool click --repeat 2 --delay 80 1
  # shellcheck disable=SC2046
  wait_word $(left_column) "Liberation" || fail "no text pane after the double-click"
  FX=$WX
  FY=$WY
  EXPECTED="text 0 Text"
  WHAT="the new text"
  expect_saved "^text 0"
  # Clicks to the right of the field's text, the caret at its end.
  into_text() {
    # Under the font box the tool bar may take more rows at narrow widths.
    wait_word "$MX" $((FY + 10)) 200 160 "Text" || fail "no text in the text field"
    xdotool mousemove $((WX + 80)) "$WY" click 1
    sleep 0.3
    xdotool key ctrl+End
  }
  into_text
  xdotool type --delay 40 " Hello"
  # Leaving the field for the name field commits the typing.
  # shellcheck disable=SC2046
  wait_word $(left_column) Name: || fail "no name field"
  xdotool mousemove $((WX + 60)) "$WY" click 1
  sleep 0.5
  EXPECTED="text 0 Text Hello" WHAT="the committed text"
  expect_saved "^text 0"
  into_text
  xdotool type --delay 40 " World"
  sleep 0.5
  shot typed
  EXPECTED="text 0 Text Hello" WHAT="one Undo with the caret in the field took back only \" World\""
  expect_saved "^text 0" ctrl+z
  shot undone
  EXPECTED="text 0 Text Hello World" WHAT="Redo gave \" World\" back"
  expect_saved "^text 0" ctrl+y
  quit

elif [ "$part" = contrast ]; then
  step 1 "contrast slider drag"
  # The menu's pane, its third tab (Overlay: the strip's right arrow, at the
  # pane's right edge where its caption ends, scrolls the tabs until it is
  # read), the Normal colour's slider under its label.
  # shellcheck disable=SC2046
  wait_word $(left_column) Main || fail "no Main menu in the tree"
  xdotool mousemove "$WX" "$WY" click 1
  # shellcheck disable=SC2046
  wait_word $(left_column) Background || fail "no Background tab"
  row=$WY
  PY=$(properties_top) || fail "no properties pane"
  snap
  run=$(colour_runs $((PY + 4)) "$MX" $((MX + MW / 2)) "221,221,221" | head -n 1)
  for try in 1 2 3 4; do
    snap
    # shellcheck disable=SC2046
    at=$(word_at $(left_column) Overlay) && break
    xdotool mousemove $((${run% *} + ${run#* } - 10)) "$row" click 1
    sleep 1
  done
  [ -n "$at" ] || fail "no Overlay tab"
  xdotool mousemove ${at% *} ${at#* } click 1
  # shellcheck disable=SC2046
  wait_word $(left_column) Normal || fail "no Normal colour on the Overlay tab"
  slider_thumb "$MX" $((WY + 17)) 195 24 || fail "no slider under Normal"
  before=$(saved "^menu 0 name")
  echo "before: $before"
  shot before-drag
  # A slow drag to the slider's left end, through many values.
  drag "$TX" "$TY" $((MX + 5)) "$TY" 16
  shot dragged
  dragged=$(saved "^menu 0 name")
  [ "$dragged" != "$before" ] || fail "the drag changed no contrast: $dragged"
  ok "dragged: $dragged"
  EXPECTED=$before WHAT="one Undo took back the whole drag"
  expect_saved "^menu 0 name" ctrl+z
  EXPECTED=$dragged WHAT="Redo gave the drag back"
  expect_saved "^menu 0 name" ctrl+y
  quit

elif [ "$part" = drop ]; then
  step 1 "a video dropped as a new button and its track"
  source_program=$(readlink -f "${4:?the foreign drag source}")
  media=$HOME/media
  # The menu's free lower right, away from its Play button; the strip's
  # second entry is "New button and track".
  find_picture
  before=$(saved "^track\|^button")
  echo "before: $before"
  # shellcheck disable=SC2046
  set -- $(on_menu 450 380)
  drop_file one.mpg "$1" "$2" 1
  shot dropped
  dropped=$(saved "^track\|^button")
  echo "dropped: $dropped"
  new_track=$(echo "$dropped" | sed -n 's/^track 1 name \(.*\) end .*/\1/p')
  [ -n "$new_track" ] || fail "the drop made no track: $dropped"
  echo "$dropped" | grep -q "^track 1 name .* end -$" && fail "the new track ends nowhere: $dropped"
  echo "$dropped" | grep -qx "button 0 1 offset .* target CDvdTrack $new_track" ||
    fail "no new button leading to the track $new_track: $dropped"
  ok "a button and the track $new_track, linked"
  # The project tree lists the new track at once; the properties below it
  # still show the new button (what it jumps to).
  # shellcheck disable=SC2086
  expect_tree_lists $new_track
  top=$(properties_top) || fail "no properties pane"
  wait_word "$MX" "$top" 230 120 Jump "to*" || fail "the properties do not show the new button"
  ok "the properties show the new button"
  EXPECTED=$before WHAT="one Undo took back the button and the track"
  expect_saved "^track\|^button" ctrl+z
  shot undone
  EXPECTED=$dropped WHAT="one Redo gave both back, linked"
  expect_saved "^track\|^button" ctrl+y
  shot redone
  quit
fi
expect_no_crash_report
echo "undo steps passed"
