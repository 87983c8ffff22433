#!/bin/sh
# Tracks and menus deleted while they play: the program goes on, playback
# ends with the object, and the editor shows what became current; Undo
# brings the object back into the editor. Run under the address checker
# (scripts/session-asan <out> playing_deletes), a read of a freed track or
# menu is a report that fails the run.
# In the wizard's project of the videos one and two (chapters, still menus):
# the track two playing in the track editor, deleted with the editor
# header's Delete button, then Undo; the menu editor's menu playing in its
# preview, deleted with the header's Delete button, then Undo; the track two
# playing, deleted with its Delete track in the project tree's context menu,
# then Undo. After each, the editor's header names what became current.
# Usage: playing_deletes.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
# Long enough to play on while the pointer moves to a button.
make_pal_video "$media/one.mpg" 30 || fail "ffmpeg could not make the media"
make_pal_video "$media/two.mpg" 30 || fail "ffmpeg could not make the media"

# Fails unless the editor's header names $2... (what became current after
# $1) and the program still runs; with settle, after the screen has settled
# (the program runs on for a while).
expect_header() {
  what=$1
  shift
  [ -z "${settle:-}" ] || snap_steady "${MW}x$MH+$MX+$MY"
  expect_running "$what"
  # shellcheck disable=SC2086
  wait_word $header "$@" || fail "after $what the editor's header does not name $*"
  ok "after $what the editor's header names $*"
}

# A delete meets a tick of the playback only when the tick was queued at
# that moment: each way is taken several times, with every stream's row
# shown (the rows repaint at each tick, so the window thread is busier and a
# tick more often waits).
rounds=5

# The header's Delete button.
press_delete() { xdotool mousemove "$DELX" "$PLAYY" click 1; }
# Delete track in the menu of the tree's track two.
tree_delete() {
  # shellcheck disable=SC2086
  wait_word $tree two || fail "the tree does not list two"
  xdotool mousemove "$WX" "$WY" click 3
  menu_area="$WX $WY 300 250"
  # shellcheck disable=SC2086
  wait_word $menu_area Delete track || fail "the track's menu in the tree has no Delete track"
  [ "$round" != 1 ] || shot menu
  xdotool mousemove "$WX" "$WY" click 1
}
# Plays the editor's object, deletes it the way $1 does ($2 names it), and
# expects the header to name $3 (words), then after Undo $4; the first
# round keeps its screenshots.
delete_while_playing() {
  play
  [ "$round" != 1 ] || shot playing
  $1
  # shellcheck disable=SC2086
  settle=1
  expect_header "$2" $3
  settle=
  [ "$round" != 1 ] || shot deleted
  keys ctrl+z
  # shellcheck disable=SC2086
  expect_header "the Undo after $2" $4
}

step 1 "wizard project"
start
close_tip
maximise
wizard_two_videos "$media"
pane_areas
tree="$MX $((MY + 60)) $column $((PY - MY - 60))"
show_tab Track editor
# shellcheck disable=SC2086
click_words $middle All streams
find_header
expect_header "the wizard" two
shot

step 2 "header delete"
# The track chosen in the tree: the properties show it too.
# shellcheck disable=SC2086
click_words $tree two
for round in $(seq $rounds); do
  delete_while_playing press_delete "the header's Delete while the track played (round $round)" one two
done
shot

step 3 "menu preview"
# The menu the editor shows (the wizard's last), and the one before it,
# which takes its place.
show_tab Menu editor
find_header
expect_header "the menu editor shown" two-Chapters 2
round=1
delete_while_playing press_delete "the header's Delete while the menu played" "two-Chapters 1" "two-Chapters 2"
shot

step 4 "tree delete"
show_tab Track editor
find_header
expect_header "the track editor shown again" two
for round in $(seq $rounds); do
  delete_while_playing tree_delete "the tree's Delete track while the track played (round $round)" one two
done
shot

close_program
expect_no_crash_report
echo "playing deletes passed"
