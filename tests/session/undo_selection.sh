#!/bin/sh
# Undo and Redo while the project tree has an item chosen (the tree has the
# keyboard, so the tool bar's Copy and Cut ask it about its item after every
# message). Undo and Redo replace every menu, track and play list: nothing may
# read what they replaced, and the tree keeps the object chosen.
# Part "sequence": a user's steps that ended the program: the wizard's project
# of two videos saved, the program started again and the project reopened
# from the recent files, a button added from the menu canvas's menu, then
# Undo, Save, Redo, Save, Undo.
# Part "tree": each kind of change made in the tree (a track renamed, copied
# and pasted, cut; a menu deleted; a play list added; undo_names.sh drags),
# each undone and redone with an object chosen; the tree keeps the object
# chosen where it is still there.
# Run under the address checker (scripts/session-asan with the script's
# name), a read of a replaced object is a report that fails the run.
# Usage: undo_selection.sh <thornquaile> <output folder> sequence|tree
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?sequence or tree}
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
project=$projects/chosen.tqp
mkdir -p "$media" "$projects"

# Keys to the main window, each followed by the program's next idle round:
# the screen settles (the tool bar's buttons are updated there).
key_settled() {
  keys "$1"
  snap_steady "${MW}x$MH+$MX+$MY"
  expect_running "$1"
}

if [ "$part" = sequence ]; then
  make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"
  make_pal_video "$media/two.mpg" 3 || fail "ffmpeg could not make the media"

  step 1 "wizard project saved"
  start
  close_tip
  wizard_two_videos "$media"
  menu File Down Down Down Down Return
  file_dialog "^Save" "$project"
  wait_window "^chosen.tqp - Thornquaile$" >/dev/null || fail "not saved as chosen.tqp"
  shot

  step 2 "reopened from the recent files"
  quit
  start
  close_tip
  maximise
  menu File 1
  wait_window "^chosen.tqp - Thornquaile$" >/dev/null || fail "File > 1 did not reopen the project"
  focus_main
  show_tab Menu editor
  find_picture
  # A menu chosen in the tree: the tree has the keyboard and an item chosen.
  click_words $MX $((MY + 60)) 230 $((MH / 3)) one-Chapters 1
  shot

  step 3 "button from the canvas menu"
  # The canvas's own menu at the menu's top left corner (no item there):
  # its first entry, New button.
  set -- $(on_menu 20 20)
  click_popup "$1" "$2" 3
  xdotool key --delay 120 Down Return
  snap_steady "${MW}x$MH+$MX+$MY"
  expect_running "New button"
  shot added

  step 4 "undo save redo save undo"
  key_settled ctrl+z
  before=$(file_stamp "$project")
  key_settled ctrl+s
  wait_replaced "$project" "$before" || fail "Ctrl+S did not save"
  key_settled ctrl+y
  before=$(file_stamp "$project")
  key_settled ctrl+s
  wait_replaced "$project" "$before" || fail "Ctrl+S did not save"
  key_settled ctrl+z
  shot
  ok "the program runs after Undo, Save, Redo, Save, Undo"
  close_program
  expect_no_crash_report
  echo "undo selection (sequence) passed"
  exit 0
fi

step 1 "start"
stripe_project "$media" 2 || fail "ffmpeg could not make the media"
start "$media/disc.xml"
close_tip
focus_main
tree="$MX $((MY + 60)) 230 $((MH / 3))"
# The tree's rows are as wide as the tree: a chosen item's row has the
# highlight at the tree's middle, 200 pixels in, beside its name.
choose() {
  # shellcheck disable=SC2086
  click_words $tree "$@"
  expect_pixel_not $((MX + 200)) "$WY" 255,255,255 "$* chosen in the tree"
  highlight=$got
}
# Fails unless the tree shows the words $2... chosen after $1 (the program
# still running).
expect_chosen() {
  what=$1
  shift
  expect_running "$what"
  # shellcheck disable=SC2086
  wait_word $tree "$@" || fail "after $what the tree does not list $*"
  expect_pixel $((MX + 200)) "$WY" "$highlight" "after $what $* is chosen in the tree"
}
shot

step 2 "rename undone and redone"
# The track renamed in the tree with F2; undone and redone with it chosen.
choose Bits
xdotool key F2
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 40 Film
xdotool key Return
expect_chosen "the rename" Film
key_settled ctrl+z
expect_chosen "its Undo" Bits
key_settled ctrl+y
expect_chosen "its Redo" Film
shot

step 3 "objects added, undone and redone"
# A play list and a copy of the track, each added with an object chosen:
# the new one is chosen, and chosen again when its Undo is redone. (Film is
# chosen already: a click on it would open its name for typing.)
menu Project p
expect_chosen "the new play list" Play list 1
key_settled ctrl+z
key_settled ctrl+y
expect_chosen "its Redo" Play list 1
choose Film
menu Edit c
menu Edit p
key_settled ctrl+z
key_settled ctrl+y
shot
# Cut and Delete with an object chosen, each undone and redone (what comes
# back is made current; the tree lists it).
choose Film
menu Edit t
key_settled ctrl+z
# shellcheck disable=SC2086
wait_word $tree Film || fail "the cut's Undo did not bring Film back"
key_settled ctrl+y
choose Main menu
keys Delete
key_settled ctrl+z
# shellcheck disable=SC2086
wait_word $tree Main menu || fail "the delete's Undo did not bring Main menu back"
key_settled ctrl+y
shot
close_program
expect_no_crash_report
echo "undo selection (tree) passed"
