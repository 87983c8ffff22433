#!/bin/sh
# A drag held at the project tree's edges, in the real program: a project of
# 20 menus and 10 tracks in the window's first size, where the tree shows
# about 19 rows. Menu 2 held 3 px above the tree's bottom edge scrolls the
# tree to its end, where Menu 20, out of sight before, shows; dropped on it,
# Menu 2 goes after it. Menu 19 held 3 px below the top edge scrolls the tree
# back to its top, where Menu 1 shows; dropped on it, Menu 19 goes after it. The drag's picture lies
# under the pointer while it is held and is gone after each drop; the saved
# project holds the menus in the order the drops made. Menu 3 pressed and
# held over Menu 6, then Escape with the button still down: the picture and
# Menu 6's mark go at once, and the release moves nothing.
# Usage: tree_scroll.sh <thornquaile> <output folder>. TQ_FACTS_READER names
# the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
project=$HOME/projects/menus.tqp
mkdir -p "$media" "$HOME/projects"
make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"
many_menus_description "$media/disc.xml"

# The saved project's menus (Ctrl+S), in their order, as "1 3 4 ... 2".
saved_menus() {
  save_with_keys "$project"
  project_facts | sed -n 's/^menu [0-9]* name Menu \([0-9]*\) contrast.*/\1/p' | tr '\n' ' ' | sed 's/ $//'
}
# Fails unless the pointer lies on the drag's picture: a window of the
# program that was not among $before.
expect_picture_under_pointer() {
  eval "$(xdotool getmouselocation --shell)"
  px=$X
  py=$Y
  picture=$(new_window "$before") || fail "$1: no drag picture shows"
  geometry "$picture"
  [ "$px" -ge "$X" ] && [ "$px" -lt $((X + WIDTH)) ] && [ "$py" -ge "$Y" ] && [ "$py" -lt $((Y + HEIGHT)) ] ||
    fail "$1: the drag picture shows at $X,$Y (${WIDTH}x$HEIGHT), away from the pointer at $px,$py"
  ok "$1: the drag picture lies under the pointer"
}
# Fails unless the program shows no window that was not among $before
# (within about 3 s).
expect_picture_gone() {
  for i in $(seq 30); do
    left=$(shown_windows | sort | comm -13 "$TQ_WORK/before" -)
    [ -z "$left" ] && { ok "$1: no drag picture is left"; return 0; }
    sleep 0.1
  done
  shot left
  fail "$1: the drag picture stays on the screen"
}
# The program's windows before a drag, in $before and the file of that
# name, for the picture's checks.
windows_before() {
  shown_windows | sort >"$TQ_WORK/before"
  before=$(cat "$TQ_WORK/before")
}
# Presses on $1 $2 and moves down or up in steps to the row $3 of the
# screen, where the button is held; fails unless the tree scrolls until it
# shows the row $4 at its end (within about 30 s), which lies past the
# target $5... (the row at the edge is highlighted as the target while it is
# one, and its light letters read badly; "Tracks" and "Menus" can be read
# in "Track 5" and "Menu 5"). Then the pointer leaves the tree sideways, where
# nothing scrolls and no row is highlighted, and comes back onto the target;
# DX DY are its middle.
hold_until_shown() {
  x=$1
  y=$2
  edge=$3
  last=$4
  shift 4
  windows_before
  # Held at the tree's right, before its scroll bar: the picture beside the
  # pointer leaves the names at the edge readable.
  press_and_move "$x" "$y" $((MX + 190)) "$edge"
  shot held
  # shellcheck disable=SC2086
  wait_word $tree_area "$last" || wait_word $tree_area "$last" || wait_word $tree_area "$last" || {
    shot unmoved
    fail "the tree did not scroll to $last while the drag was held at its edge"
  }
  ok "held at the edge, the tree scrolled until it showed $last"
  xdotool mousemove $((MX + 300)) $(((TT + TB) / 2))
  sleep 1
  # shellcheck disable=SC2086
  wait_word $tree_area "$@" || fail "$* went out of sight once the pointer left the edge"
  DX=$WX
  DY=$WY
  xdotool mousemove "$DX" "$DY"
  sleep 0.5
}

step 1 "start-up"
start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^menus.tqp - Thornquaile$" >/dev/null || fail "not saved as $project"
focus_main
top=$(properties_top) || fail "no properties pane"
tree_area="$MX $((MY + 60)) 230 $((top - MY - 60))"
# The tree's client area on the screen, TT to TB: its white down a column
# right of the names.
snap
# shellcheck disable=SC2046
set -- $(convert "$shot" -crop "1x$((top - MY - 60))+$((MX + 150))+$((MY + 60))" +repage txt:- | awk -v y0=$((MY + 60)) '
  NR > 1 && $3 ~ /^#FFFFFF/ { split($1, a, "[,:]"); y = y0 + a[2]; if (first == "") first = y; last = y }
  END { if (first != "") print first, last }')
[ $# = 2 ] || fail "no tree found under the Project caption"
TT=$1
TB=$2
echo "the tree's client area: rows $TT to $TB"
# shellcheck disable=SC2086
wait_word $tree_area Menu 2 || fail "no Menu 2 in the tree"
m2x=$WX
m2y=$WY
# shellcheck disable=SC2086
if word_at $tree_area Menu 20 >/dev/null; then
  fail "Menu 20 shows at start: the window is too tall for this test"
fi
shot

step 2 "held at the bottom edge"
hold_until_shown "$m2x" "$m2y" $((TB - 2)) "Play lists" Menu 20
expect_picture_under_pointer "over Menu 20"
shot over-target
xdotool mouseup 1
sleep 1
expect_picture_gone "after the drop on Menu 20"
shot dropped
got=$(saved_menus)
[ "$got" = "1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 2" ] ||
  fail "after the drop on Menu 20 the saved project holds the menus $got"
ok "Menu 2 went after Menu 20"

step 3 "held at the top edge"
# shellcheck disable=SC2086
wait_word $tree_area Menu 19 || fail "no Menu 19 in the tree"
hold_until_shown "$WX" "$WY" $((TT + 3)) Untitled Menu 1
expect_picture_under_pointer "over Menu 1"
shot over-target
xdotool mouseup 1
sleep 1
expect_picture_gone "after the drop on Menu 1"
shot dropped
got=$(saved_menus)
[ "$got" = "1 19 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 20 2" ] ||
  fail "after the drop on Menu 1 the saved project holds the menus $got"
ok "Menu 19 went after Menu 1"

step 4 "Escape during a drag"
# shellcheck disable=SC2086
wait_word $tree_area Menu 3 || fail "no Menu 3 in the tree"
m3x=$WX
m3y=$WY
# shellcheck disable=SC2086
wait_word $tree_area Menu 6 || fail "no Menu 6 in the tree"
m6y=$WY
# Menu 6's row left of where the picture is held: marked as the target
# while the drag is over it, as it was before the drag once Escape ends it.
row="150x12+$((MX + 5))+$((m6y - 6))"
snap_steady "$row"
cp "$shot" "$TQ_WORK/unmarked.png"
windows_before
press_and_move "$m3x" "$m3y" $((MX + 190)) "$m6y"
sleep 0.5
expect_picture_under_pointer "over Menu 6"
wait_changed "$TQ_WORK/unmarked.png" "$row" 50 || { shot unmarked; fail "Menu 6 is not marked as the target"; }
ok "Menu 6 is marked as the target ($n pixels changed)"
shot held
xdotool key Escape
expect_picture_gone "after Escape"
wait_unchanged "$TQ_WORK/unmarked.png" "$row" || { shot marked; fail "after Escape Menu 6 stays marked ($n pixels differ)"; }
ok "after Escape Menu 6 is no longer marked"
shot escaped
xdotool mouseup 1
sleep 1
expect_picture_gone "after the release"
shot released
got=$(saved_menus)
[ "$got" = "1 19 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 20 2" ] ||
  fail "after Escape and the release the saved project holds the menus $got"
ok "the release after Escape moved nothing"

close_program
expect_no_crash_report
echo "tree scroll passed"
