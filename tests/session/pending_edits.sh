#!/bin/sh
# Edits in progress and gestures in the real program, each one undo step:
# a track name typed without Enter, then Undo (only the typing goes back, the
# name committed before stays), Redo (the typing comes back), Save (the file
# holds the typed name) and closing (the save question comes, Yes saves it);
# a name typed in the project tree's in-place editor, taken by Save and by
# Undo likewise; a drag of the menu background's scale slider taken back
# whole by one Undo.
# Controls are found where the screen shows them: words read by tesseract in
# the properties pane, the slider's thumb by its outline below its value.
# On a project just opened (nothing to undo yet) typing counts the same from
# its first keystroke: a still time typed and the window closed asks to save,
# a still time, a name or a menu's name typed in the menu editor's box is
# taken back by one Undo and given back by Redo.
# Typing left in its field when an editor header's Delete (a button that
# takes no focus) removes the object is taken first, so Undo gives the
# object back as the user last saw it: a new subtitle's text typed in its
# pane (also while the track plays; and after Redo and Undo again), a
# menu's name typed in its pane, a track's name typed in the tree.
# Usage: pending_edits.sh <thornquaile> <output folder> typing|tree|gestures|fresh|deletes
# (the typed names, the tree's names, the scale drag, typing on a project
# just opened, or typing then a delete, on a program of their own).
# The model-only reader comes from the environment: TQ_FACTS_READER.
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?typing, tree, gestures, fresh or deletes}
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
mkdir -p "$media" "$projects"
# The deletes play the track: long enough to play on while the pointer
# moves to a button.
seconds=4
[ "$part" != deletes ] || seconds=30
make_pal_video "$media/one.mpg" "$seconds" || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one
project=$projects/edits.tqp

# The left column of the main window: the project tree over the properties.
left_column() { echo "$MX $((MY + 60)) 230 $((MH - 60))"; }

expect_fact() {
  got=$(project_facts | grep "^$1" || true)
  [ "$got" = "$2" ] || fail "$3: the file holds \"$got\", expected \"$2\""
  ok "$3 ($got)"
}
# Closes the window with what was typed ($1 names it) still in its field: the
# save question must come; Yes saves, and the program ends with status 0.
close_saying_yes() {
  shot typed
  keys alt+F4
  box=$(wait_window "^Thornquaile$") || fail "closing with $1 did not ask to save"
  shot question
  give_keyboard "$box" 20 20
  xdotool key alt+y
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code"
}
# Clicks into the properties pane's name field (right of its label, at the
# label's height), the caret at its end. The place is found once for a pane
# (NX empty): the label reads less reliably beside a selected name.
NX=
into_name_field() {
  if [ -z "$NX" ]; then
    # shellcheck disable=SC2046
    wait_word $(left_column) Name: || fail "no name field"
    NX=$((WX + 50))
    NY=$WY
  fi
  xdotool mousemove "$NX" "$NY" click 1
  sleep 0.3
  xdotool key End
}
# Replaces the name field's text (N characters long) by typing, no Enter.
type_name() {
  into_name_field
  xdotool key --repeat "$1" --delay 30 BackSpace
  xdotool type --delay 40 "$2"
  sleep 0.5
}

# The description saved as a project of its own, so that Ctrl+S writes it.
start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^edits.tqp - Thornquaile$" >/dev/null || fail "not saved as edits.tqp"

if [ "$part" = typing ]; then
  step 1 "typed name then undo and redo"
  # The description's track chosen in the tree: the track pane shows (at
  # start the properties show the menu the menu editor shows).
  # shellcheck disable=SC2046
  wait_word $(left_column) One || fail "no track One in the project tree"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1
  type_name 3 Alpha
  xdotool key Return
  sleep 0.5
  type_name 5 FilmXYZ
  shot typed
  keys ctrl+z
  sleep 1
  save_with_keys "$project"
  expect_fact "track 0 name" "track 0 name Alpha end Main" "Undo took back the typing alone"
  keys ctrl+y
  sleep 1
  save_with_keys "$project"
  expect_fact "track 0 name" "track 0 name FilmXYZ end Main" "Redo gave the typing back"

  step 2 "typed name then save and close"
  type_name 7 Renamed
  save_with_keys "$project"
  expect_fact "track 0 name" "track 0 name Renamed end Main" "Save wrote the typed name"
  type_name 7 Closing
  close_saying_yes "a typed name"
  expect_fact "track 0 name" "track 0 name Closing end Main" "Yes saved the typed name"

elif [ "$part" = tree ]; then
  step 1 "name typed in the tree"
  # The track's entry renamed in place with F2, the name typed without
  # Enter: Save takes it, and Undo takes back the next one alone.
  rename_in_tree() {
    # shellcheck disable=SC2046
    wait_word $(left_column) "$1" || fail "no $1 in the project tree"
    xdotool mousemove "$WX" "$WY" click 1
    sleep 1.2
    xdotool key F2
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 40 "$2"
    sleep 0.5
  }
  rename_in_tree One Renamed
  shot typed
  save_with_keys "$project"
  expect_fact "track 0 name" "track 0 name Renamed end Main" "Save took the name typed in the tree"
  rename_in_tree Renamed Again
  keys ctrl+z
  sleep 1
  save_with_keys "$project"
  expect_fact "track 0 name" "track 0 name Renamed end Main" "Undo took back the name typed in the tree alone"
  keys ctrl+y
  sleep 1
  save_with_keys "$project"
  expect_fact "track 0 name" "track 0 name Again end Main" "Redo gave it back"
  quit

elif [ "$part" = fresh ]; then
  # The track chosen in the tree: its pane shows its name and still time.
  choose_track() {
    # shellcheck disable=SC2046
    wait_word $(left_column) "$1" || fail "no track $1 in the project tree"
    xdotool mousemove "$WX" "$WY" click 1
    # shellcheck disable=SC2046
    wait_word $(left_column) seconds || fail "no still time in the track's pane"
    SX=$((WX - 41))
    SY=$WY
  }
  # Replaces the still time's text by typing, no Enter.
  type_still() {
    xdotool mousemove "$SX" "$SY" click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 40 "$1"
    sleep 0.5
  }
  # The saved project opened anew: nothing to undo.
  reopen() {
    start "$project"
    close_tip
  }
  # Undo, then Redo, each followed by a save whose file holds $2, then $3
  # (the lines of the facts starting with $1); $4 names the typing.
  undo_redo_saved() {
    keys ctrl+z
    save_with_keys "$project"
    expect_fact "$1" "$2" "one Undo took back the $4 typed on a project just opened"
    keys ctrl+y
    save_with_keys "$project"
    expect_fact "$1" "$3" "Redo gave the $4 back"
  }

  step 1 "still time typed then closed"
  # Saved as a project of its own, the description has no step to undo.
  choose_track One
  type_still 7
  close_saying_yes "a still time typed on a project just opened"
  expect_fact "track 0 still" "track 0 still 7 marks 0/0" "Yes saved the typed still time"

  step 2 "still time typed then undo and redo"
  reopen
  choose_track One
  type_still 5
  shot typed
  undo_redo_saved "track 0 still" "track 0 still 7 marks 0/0" "track 0 still 5 marks 0/0" "still time"
  quit

  step 3 "name typed then undo and redo"
  reopen
  choose_track One
  into_name_field
  xdotool type --delay 40 XYZ
  sleep 0.5
  shot typed
  undo_redo_saved "track 0 name" "track 0 name One end Main" "track 0 name OneXYZ end Main" "name"
  quit

  step 4 "menu name typed in the editor's box then undo and redo"
  # The menu editor's box under its tab names the menu it shows (Main).
  reopen
  snap
  # shellcheck disable=SC2086
  wait_word $MX $MY $MW 120 Menu editor || fail "no Menu editor tab"
  xdotool mousemove $((WX + 40)) $((WY + 25)) click 1
  sleep 0.3
  xdotool key End
  xdotool type --delay 40 XYZ
  sleep 0.5
  shot typed
  undo_redo_saved "menu 0 name" "menu 0 name Main contrast 8 8 8 scale 1.000" "menu 0 name MainXYZ contrast 8 8 8 scale 1.000" "menu name"
  quit

elif [ "$part" = deletes ]; then
  maximise
  snap_steady "${MW}x$MH+$MX+$MY"
  pane_areas
  # The lines of the saved file starting with $1 must be $2 (a pattern of
  # grep -x: several lines one a line); $3 says what was checked.
  expect_facts() {
    save_with_keys "$project"
    got=$(project_facts | grep "^$1" || true)
    echo "$got" | grep -qx "$2" || fail "$3: the file holds \"$got\", expected \"$2\""
    ok "$3 ($got)"
  }
  # The header's Delete clicked (the editor shown; its header found anew
  # unless $1 is "found": Play is grey while the editor plays).
  header_delete() {
    [ "${1:-}" = found ] || find_header
    xdotool mousemove "$DELX" "$PLAYY" click 1
    sleep 1
    shot deleted
    expect_running "the header's Delete"
  }
  # The subtitle's text in its pane: the editor under the font tool, all of
  # it replaced by $1, no Enter.
  type_subtitle() {
    # shellcheck disable=SC2086
    wait_word $props Font to all subtitles || fail "no subtitle pane in the properties"
    xdotool mousemove "$WX" $((WY + 35)) click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 40 "$1"
    sleep 0.5
  }

  step 1 "subtitle typed then header Delete"
  # A subtitle made by a drag on the row Subtitles 2 of the track; its pane
  # shows.
  show_tab Track editor
  # shellcheck disable=SC2086
  click_words $middle All streams
  track_rows
  # shellcheck disable=SC2086
  wait_word $middle Subtitles 2 || fail "no row Subtitles 2"
  SUBY=$WY
  left=$(heads_end "$TX" "$SUBY")
  [ -n "$left" ] || fail "no end of the rows' heads at y $SUBY"
  drag $((left + 100)) "$SUBY" $((left + 250)) "$SUBY" 10
  type_subtitle "Second try"
  shot typed
  header_delete
  expect_facts "track 0 name" "" "the header's Delete removed the track"
  keys ctrl+z
  sleep 1
  expect_facts "subtitle 0 1 0" "subtitle 0 1 0 [0-9]* [0-9]* text Second try" "Undo gave the track back with the typed subtitle"
  shot undone
  keys ctrl+y
  sleep 1
  keys ctrl+z
  sleep 1
  expect_facts "subtitle 0 1 0" "subtitle 0 1 0 [0-9]* [0-9]* text Second try" "Redo and Undo kept the typed subtitle"

  step 2 "subtitle typed then header Delete while the track plays"
  # The subtitle chosen on its row, its text typed anew, the track played.
  xdotool mousemove $((left + 175)) "$SUBY" click 1
  sleep 1
  type_subtitle "Third go"
  find_header
  play
  shot playing
  header_delete found
  keys ctrl+z
  sleep 1
  expect_facts "subtitle 0 1 0" "subtitle 0 1 0 [0-9]* [0-9]* text Third go" "Undo after a Delete while playing gave the typed subtitle back"
  shot undone

  step 3 "menu name typed then header Delete"
  # The menu chosen in the tree; its name typed in its pane, the menu
  # editor's header Delete.
  show_tab Menu editor
  # shellcheck disable=SC2046
  wait_word $(left_column) Main || fail "no menu Main in the project tree"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1
  type_name 4 Renamed
  shot typed
  header_delete
  keys ctrl+z
  sleep 1
  expect_facts "menu 0 name" "menu 0 name Renamed .*" "Undo gave the menu back with the typed name"
  shot undone

  step 4 "name typed in the tree then header Delete"
  # The track's name typed in the project tree's in-place editor, no Enter;
  # the track editor's header Delete.
  show_tab Track editor
  # shellcheck disable=SC2046
  wait_word $(left_column) One || fail "no track One in the project tree"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1.2
  xdotool key F2
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 40 Tracked
  sleep 0.5
  shot typed
  header_delete
  keys ctrl+z
  sleep 1
  expect_facts "track 0 name" "track 0 name Tracked .*" "Undo gave the track back with the name typed in the tree"
  shot undone
  quit

else
  step 1 "scale drag is one step"
  # shellcheck disable=SC2046
  wait_word $(left_column) Main || fail "no Main menu in the tree"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1
  # shellcheck disable=SC2046
  wait_word $(left_column) "Bac*" || fail "no background in the tree"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1
  # The scale's value reads 100% (its sign may be cut off); its slider lies
  # in the band below it.
  # shellcheck disable=SC2046
  wait_word $(left_column) "100*" || fail "no scale of 100%"
  # The band ends a little right of the value: the scroller's arrow beside it
  # is black too.
  slider_thumb $((WX - 80)) $((WY + 6)) 92 24 || fail "no slider thumb below the scale's value"
  shot before-drag
  drag "$TX" "$TY" "$((TX - 40))" "$TY" 10
  shot dragged
  # The scale in the saved file after the keys given (none: as it is).
  saved_scale() {
    [ $# = 0 ] || { keys "$@"; sleep 1; }
    save_with_keys "$project"
    project_facts | awk '$1 == "menu" && $3 == "name" { print $NF }'
  }
  scale=$(saved_scale)
  [ "$scale" != "1.000" ] || fail "the drag left the scale at 1.000"
  ok "dragged to $scale"
  got=$(saved_scale ctrl+z)
  [ "$got" = "1.000" ] || fail "one Undo left the scale at $got, not 1.000 as before the drag"
  ok "one Undo took back the whole drag"
  got=$(saved_scale ctrl+y)
  [ "$got" = "$scale" ] || fail "Redo gave back $got, expected $scale"
  ok "Redo gave the drag back ($got)"
  quit
fi
expect_no_crash_report
echo "pending edits passed"
