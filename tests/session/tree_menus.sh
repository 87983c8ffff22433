#!/bin/sh
# The project tree's context menus, in the real program. A right-click on a
# group, on each kind of object and on the disc chooses the item and opens
# its menu at the pointer with the commands of its kind, read off the
# screen; one command of each does what it does elsewhere: the play lists
# group's New play list adds one, a play list's Delete play list deletes it,
# a menu's Delete menu deletes it and Undo brings it back, the disc's First
# play submenu makes the track the first play, a track's Duplicate track
# copies it (the saved project tells). The menu key and Shift+F10 open the
# chosen item's menu under the item.
# Usage: tree_menus.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
project=$HOME/projects/tree.tqp
mkdir -p "$media" "$HOME/projects"

# The place X Y WIDTH HEIGHT of the menu window $1, and "area" inside its
# frame, where its words are read (the frame beside them spoils the reading).
menu_at() {
  geometry "$1"
  area="$((X + 2)) $((Y + 2)) $((WIDTH - 4)) $((HEIGHT - 4))"
}
# Opens the menu of the tree's item named $1... with a right-click on its
# name: PX PY the pointer, POPUP the menu's window, menu_at its place (at the
# pointer); IY the middle of the item's row.
item_menu() {
  # shellcheck disable=SC2086
  wait_word $tree "$@" || fail "the tree does not list $*"
  PX=$WX
  PY=$WY
  IY=$WY
  before=$(shown_windows)
  xdotool mousemove "$PX" "$PY" click 3
  POPUP=$(new_window "$before") || fail "no menu opened for $*"
  menu_at "$POPUP"
  echo "the menu of $*: ${WIDTH}x$HEIGHT at $X,$Y (pointer $PX,$PY)"
  [ "$X" -ge "$PX" ] && [ "$X" -le $((PX + 4)) ] && [ "$Y" -ge "$PY" ] && [ "$Y" -le $((PY + 4)) ] ||
    fail "the menu of $* opened at $X,$Y, not at the pointer $PX,$PY"
}
# Fails unless the open menu (its area) lists each command $2...
# (words joined by "+"); $1 names the menu and its screenshot.
expect_commands() {
  what=$1
  shift
  for command in "$@"; do
    # shellcheck disable=SC2046,SC2086
    wait_word $area $(echo "$command" | tr + ' ') ||
      fail "the menu of $what has no \"$command\""
  done
  shot "$(echo "$what" | tr " '+" '---')"
  ok "the menu of $what: $*"
}
# Fails unless the item on the row IY is the chosen one (its row highlighted
# in the tree's middle).
expect_chosen() {
  expect_pixel_not $((MX + 200)) "$IY" 255,255,255 "$1 chosen in the tree"
}
# Closes the open menu with Escape.
close_menu() {
  xdotool key Escape
  wait_closed "$POPUP" || fail "the menu stays after Escape"
}
# Waits (up to about 10 s) until the tree no longer lists the words $1...
wait_unlisted() {
  for try in $(seq 20); do
    snap
    # shellcheck disable=SC2086
    word_at $tree "$@" >/dev/null || return 0
    sleep 0.5
  done
  fail "the tree still lists $*"
}

step 1 "start"
stripe_project "$media" 2 || fail "ffmpeg could not make the media"
start_saved_as "$project"
pane_areas
# The tree below the tool bar (whose buttons say Menu, Track, Play list).
tree="$MX $((MY + 60)) $column $((PY - MY - 60))"
shot

step 2 "groups"
item_menu Menus
expect_commands "the menus group" New+menu
close_menu
item_menu Tracks
expect_commands "the tracks group" New+track
close_menu
item_menu Play lists
expect_commands "the play lists group" New+play+list
# shellcheck disable=SC2086
click_words $area New play list
expect_tree_lists Play list 1

step 3 "play list"
item_menu Play list 1
expect_chosen "the play list"
expect_commands "a play list" New+play+list Duplicate+play+list Delete+play+list
# shellcheck disable=SC2086
click_words $area Delete play list
wait_unlisted Play list 1
ok "the play list deleted"

step 4 "menu"
item_menu Second menu
expect_chosen "the menu"
expect_commands "a menu" New+button Duplicate+menu Delete+menu
# shellcheck disable=SC2086
click_words $area Delete menu
wait_unlisted Second menu
keys ctrl+z
expect_tree_lists Second menu

step 5 "disc"
# The root stands for the disc; its menu opens with the first-play submenu.
item_menu Untitled
expect_chosen "the disc"
expect_commands "the disc" First+play New+menu New+track New+play+list
before=$(shown_windows)
# shellcheck disable=SC2086
click_words $area First play
sub=$(new_window "$before") || fail "the First play submenu did not open"
menu_at "$sub"
expect_commands "first play" Menus Track Play+lists
before=$(shown_windows)
# shellcheck disable=SC2086
click_words $area Track
tracks=$(new_window "$before") || fail "the tracks of the First play submenu did not open"
menu_at "$tracks"
expect_commands "the first play's tracks" Bits
# shellcheck disable=SC2086
click_words $area Bits
wait_closed "$POPUP" || fail "the disc's menu stays after a target was chosen"

step 6 "track"
item_menu Bits
expect_chosen "the track"
expect_commands "a track" New+track Duplicate+track Delete+track
# shellcheck disable=SC2086
click_words $area Duplicate track
wait_closed "$POPUP" || fail "the track's menu stays"

step 7 "keys"
# The keyboard chooses Main menu in the tree (the disc first, then two rows
# down); each key opens its menu under the item's name.
# shellcheck disable=SC2086
wait_word $tree Main menu || fail "the tree does not list Main menu"
IX=$WX
IY=$WY
for key in shift+F10 Menu; do
  # shellcheck disable=SC2086
  wait_word $tree Untitled || fail "the tree does not list the disc"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 0.3
  xdotool key Down Down
  expect_chosen "Main menu by the keyboard"
  before=$(shown_windows)
  xdotool key "$key"
  POPUP=$(new_window "$before") || fail "$key opened no menu"
  menu_at "$POPUP"
  [ "$X" -ge "$MX" ] && [ "$X" -le "$IX" ] && [ "$Y" -ge "$IY" ] && [ "$Y" -le $((IY + 16)) ] ||
    fail "$key opened the menu at $X,$Y, not under Main menu ($IX,$IY)"
  expect_commands "Main menu by $key" New+button Delete+menu
  close_menu
done

step 8 "saved"
save_with_keys "$project"
facts=$(project_facts)
echo "$facts"
echo "$facts" | grep -qx "first CDvdTrack Bits" || fail "the disc's first play is not the track Bits"
[ "$(echo "$facts" | grep -c '^media track [0-9]* video bits.mpg')" = 2 ] || fail "Duplicate track made no copy of Bits"
echo "$facts" | grep -q "^menu 1 name Second menu" || fail "Undo did not bring the deleted menu back"
echo "$facts" | grep -q "^playlist" && fail "the deleted play list is still there"
ok "the saved project: the first play, the track's copy, the menu back, no play list"
shot
quit
expect_no_crash_report
echo "tree menus passed"
