#!/bin/sh
# Objects deleted, cut and undone while the properties show them, each page
# of their pane in sight in turn: the program goes on, and the properties
# leave the object as it goes (they show what became current instead). Run
# under the address checker (scripts/session-asan deleted_objects <part>),
# a read of a freed object is a report that fails the run.
# Part "button": the wizard's project in the menu editor; a button chosen on
# the canvas, then with each page of its pane shown (General, Text, Visual,
# Widget, Highlight): deleted with the Delete key and undone, cut with Ctrl+X
# and undone, copied and pasted and the paste undone.
# Part "track": with each page of their panes shown, a chapter mark deleted
# in the track editor and undone, and a mark's adding undone; the track
# deleted and cut in the project tree and undone, with the track editor
# shown, then the DVD map.
# Part "menu": the same for a menu in the tree, with the menu editor shown,
# then the DVD map; a new play list, with the play-list editor shown, and its
# adding undone.
# Usage: deleted_objects.sh <thornquaile> <output folder> button|track|menu
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?button, track or menu}
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"

# Fails unless the properties read the word $1 within about 10 s: the pane
# of what became current after $2 (a button's names its jump, "Jump to:"; a
# menu's has the tab Background).
expect_pane() {
  # shellcheck disable=SC2086
  wait_word $props "$1" || fail "after $2 the properties do not show $1"
  ok "after $2 the properties show $1"
}
# The row of the properties' tab strip: where its first tab, General, reads.
tab_row() {
  # shellcheck disable=SC2086
  wait_word $props General || fail "no General tab in the properties"
  row=$WY
}

if [ "$part" = button ]; then
  make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"
  make_pal_video "$media/two.mpg" 3 || fail "ffmpeg could not make the media"

  step 1 "wizard project"
  start
  close_tip
  maximise
  wizard_two_videos "$media"
  show_tab Menu editor
  find_picture
  pane_areas
  canvas="$CX0 $CY0 $((CX1 - CX0)) $((CY1 - CY0))"
  shot

  # The menu's Return button, chosen with a click on its caption (found
  # once: Undo brings the button back where it was): the canvas has the
  # keyboard, the properties show the button.
  # shellcheck disable=SC2086
  wait_word $canvas Return || fail "no Return button on the canvas"
  button="$WX $WY"
  choose_button() {
    # shellcheck disable=SC2086
    xdotool mousemove $button click 1
    expect_pane Jump "a click on the button"
  }
  choose_button
  tab_row
  number=2
  for tab in General Text Visual Widget Highlight; do
    step $number "$tab page"
    number=$((number + 1))
    [ "$tab" = General ] || strip_tab "$row" "$tab"
    choose_button
    shot chosen
    settled Delete
    expect_pane Background "the Delete key"
    shot deleted
    settled ctrl+z
    choose_button
    settled ctrl+x
    expect_pane Background "Ctrl+X"
    settled ctrl+z
    choose_button
    settled ctrl+c
    settled ctrl+v
    # The copy is chosen: undoing its paste takes it away.
    expect_pane Jump "Ctrl+V"
    shot pasted
    settled ctrl+z
    expect_pane Background "the paste's Undo"
    shot
    choose_button
  done
  close_program
  expect_no_crash_report
  echo "deleted objects (button) passed"
  exit 0
fi

stripe_project "$media" 2 || fail "ffmpeg could not make the media"
step 1 "start"
start "$media/disc.xml"
close_tip
maximise
focus_main
# The panes are measured once the maximised window has settled (a slow
# build paints the new layout in parts).
snap_steady "${MW}x$MH+$MX+$MY"
pane_areas
shot

# The tree's item $* chosen with a click: the tree has the keyboard. An item
# chosen already would open its name for typing, so the group above it is
# chosen first (the tree's rows are as wide as the tree: a chosen one is not
# white beside its name).
choose() {
  # shellcheck disable=SC2086
  wait_word $tree "$@" || fail "no \"$*\" in the tree"
  if ! near "$(pixel $((MX + 200)) "$WY")" 255,255,255; then
    # shellcheck disable=SC2086
    click_words $tree Menus
  fi
  # shellcheck disable=SC2086
  click_words $tree "$@"
}
# Each page of the pane the tree's item $3... shows in turn, its tabs listed
# in $1 from General ("shown": the page the pane kept from the last time): the item deleted with the
# Delete key and undone, cut (Edit > Cut) and undone, the properties then
# reading $2 (the disc's pane, or the pane of the menu shown instead).
tree_deletes() {
  tabs=$1
  instead=$2
  shift 2
  choose "$@"
  for tab in $tabs; do
    case $tab in
      shown) ;;
      General) tab_row ;;
      *) strip_tab "$row" "$tab"; choose "$@" ;;
    esac
    shot "$tab"
    settled Delete
    expect_pane "$instead" "the Delete key on $*"
    settled ctrl+z
    choose "$@"
    menu Edit t
    snap_steady "${MW}x$MH+$MX+$MY"
    expect_running "Edit > Cut"
    expect_pane "$instead" "Edit > Cut on $*"
    settled ctrl+z
    choose "$@"
  done
}

if [ "$part" = track ]; then
  step 2 "chapter mark"
  # The track editor shows the track: a click on its scale's upper half
  # adds a mark there (at the nearest key frame), which the properties show.
  show_tab Track editor
  track_scale
  xdotool mousemove $((left + 200)) "$upper" click 1
  expect_pane Position "a click on the scale"
  # The mark's flag (light blue) is the first right of the first chapter's
  # at the rows' start.
  snap
  flag=$(mark_flag $((left + 10)) "$upper" $((MW / 2)))
  [ -n "$flag" ] || fail "no mark's flag on the scale"
  shot added
  tab_row
  # The mark chosen with a click on its flag: the scale has the keyboard.
  choose_mark() {
    xdotool mousemove "$flag" "$upper" click 1
    expect_pane Chapter "a click on the mark"
  }
  for tab in General User; do
    [ "$tab" = General ] || { choose_mark; strip_tab "$row" "$tab"; }
    choose_mark
    shot "$tab"
    settled Delete
    expect_pane Remote "the Delete key on the mark"
    settled ctrl+z
    # A mark added and its adding undone.
    xdotool mousemove $((flag + 150)) "$upper" click 1
    expect_pane Chapter "a click on the scale"
    settled ctrl+z
    expect_pane Remote "the Undo of a new mark"
  done
  shot

  step 3 "track"
  # The track editor still shows the track, then the DVD map does.
  tree_deletes "General Remote User" First Bits
  show_tab DVD map
  tree_deletes shown First Bits
  shot
else
  step 2 "menu"
  # The menu editor shows Second menu, then the DVD map does; Main menu
  # takes its place.
  show_tab Menu editor
  tree_deletes "General Background Overlay User" Menu Second menu
  show_tab DVD map
  tree_deletes shown Menu Second menu

  step 3 "play list"
  # A new play list, shown by the play-list editor: deleted and undone, cut
  # and undone, its adding undone.
  show_tab Play lists
  menu Project p
  expect_pane Entries "a new play list"
  tree_deletes General First Play list 1
  settled ctrl+z
  expect_pane First "the Undo of the play list's adding"
  shot
fi
close_program
expect_no_crash_report
echo "deleted objects ($part) passed"
