#!/bin/sh
# The menu editor's header, its canvas and the properties name the same
# menu at start-up and after every edit of the project tree (a menu dragged
# to another place, cut, pasted, added, deleted) and after its Undo and
# Redo; a step that brings a menu back shows that menu; a track chosen in
# the tree stays in the properties through its rename's Undo and Redo.
# Usage: undo_names.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
stripe_project "$media" 2 || fail "ffmpeg could not make the media"

# The texts of the properties' name field and of the menu editor's header
# (the menu box under its tab) in the last screenshot. Their places are
# found once (findings), as the window keeps its size.
properties_name() { read_text $((NX + 20)) $((NY - 10)) 160 20; }
header_name() { read_text $((HX - 40)) $((HY + 14)) 180 30; }
findings() {
  snap
  # shellcheck disable=SC2086
  wait_word $left "Name*" || fail "no Name: on the screen"
  NX=$WX
  NY=$WY
  # shellcheck disable=SC2086
  wait_word $tabs Menu editor || fail "no Menu editor on the screen"
  HX=$WX
  HY=$WY
}

# Which menu the canvas shows, told by its one button's frame: "main" (the
# button at 80,80-240,170 of the 720x576 menu), "second" (at 300,300-600,400)
# or "empty" (the canvas's own white, no picture). The menu's picture is
# where the grey around it ends along a row and a column (the stripe video's
# first frame, the two menus' background, is black).
canvas_menu() {
  # shellcheck disable=SC2046
  set -- $(grey_bounds "$((MW * 4 / 5))x1+$((MX + MW / 5))+$((MY + MH / 2))")
  [ $# = 2 ] || fail "no canvas along the row $((MY + MH / 2))"
  cl=$1
  cw=$(($2 - $1 + 1))
  # shellcheck disable=SC2046
  set -- $(grey_bounds "1x$((MH - 100))+$((cl + cw / 40))+$((MY + 100))")
  [ $# = 2 ] || fail "no canvas down the column $((cl + cw / 40))"
  ct=$1
  ch=$(($2 - $1 + 1))
  if near "$(pixel $((cl + 40 * cw / 720)) $((ct + 40 * ch / 576)))" 255,255,255; then
    echo empty
    return 0
  fi
  main_frame=$(frame_pixels 80 110 140)
  second_frame=$(frame_pixels 300 330 370)
  if [ "$main_frame" -gt 3 ] && [ "$second_frame" = 0 ]; then
    echo main
  elif [ "$second_frame" -gt 3 ] && [ "$main_frame" = 0 ]; then
    echo second
  else
    echo "unknown ($main_frame $second_frame)"
  fi
}
# The pixels that are not black near the menu's column x $1 from its row $2
# to $3: a button's upright edge there.
frame_pixels() {
  x=$((cl + $1 * cw / 720))
  y=$((ct + $2 * ch / 576))
  convert "$shot" -crop "9x$((($3 - $2) * ch / 576))+$((x - 4))+$y" +repage txt:- |
    awk 'NR > 1 { gsub(/[()]/, "", $2); split($2, c, ","); if (c[1] > 30) n++ } END { print n + 0 }'
}

# Fails unless the header and the properties name $1 (lower case) and the
# canvas shows the menu $2 (canvas_menu), after $3; with $4, the properties
# name that instead. The screen is read again
# (up to 5 times) while one of them differs: the reader sometimes gets a
# letter wrong.
expect_shown() {
  snap_steady "${MW}x$((MH - 60))+$MX+$((MY + 60))"
  for try in 1 2 3 4 5; do
    [ "$try" = 1 ] || { sleep 0.5; snap; }
    header=$(header_name)
    name=$(properties_name)
    canvas=$(canvas_menu)
    echo "after $3: header \"$header\", properties \"$name\", canvas $canvas"
    case "$header|$name|$canvas" in *"$1"*"|"*"${4:-$1}"*"|$2") ok "after $3 the header and the canvas show $1, the properties ${4:-$1}"; return 0 ;; esac
  done
  fail "after $3 the header names \"$header\", the properties \"$name\" and the canvas shows $canvas, not $1 ($2), ${4:-$1}"
}

# Undo (Ctrl+Z) and Redo (Ctrl+Y), each followed by the check of what the
# editor shows: $1 $2 after the undo, $3 $4 after the redo; the properties
# name $5 after the undo and $6 after the redo where given.
undo_redo() {
  keys ctrl+z
  shot undone
  expect_shown "$1" "$2" "undo" ${5:+"$5"}
  keys ctrl+y
  shot redone
  expect_shown "$3" "$4" "redo" ${6:+"$6"}
}

# The tree's menu $* chosen with a click (the tree then has the keyboard);
# never the one chosen already, whose name the click would open for typing:
# the tree keeps its item chosen through Undo and Redo, so one chosen
# already (its row not white beside its name) gives way to the Menus group
# first.
choose() {
  snap
  # shellcheck disable=SC2086
  wait_word $tree "$@" || fail "no \"$*\" in the tree"
  if ! near "$(pixel $((MX + 200)) "$WY")" 255,255,255; then
    # shellcheck disable=SC2086
    click_words $left Menus
    snap
  fi
  # shellcheck disable=SC2086
  click_words $tree "$@"
  sleep 0.5
}

step 1 "start-up"
start "$media/disc.xml"
close_tip
maximise
focus_main
# The tree and the properties in the window's left third, the editors' tabs
# along its top (the reader misses small words in an area as large as the
# whole window).
left="$MX $MY $((MW / 3)) $MH"
tabs="$MX $MY $MW 120"
snap
# shellcheck disable=SC2086
wait_word $left Menus || fail "no Menus on the screen"
tree="$MX $WY $((MW / 3)) 60"
findings
shot
expect_shown "second menu" second "start-up"

step 2 "menu dragged"
# Main menu chosen and dragged onto Second menu: it goes second and stays
# shown, as it does when the drag is undone and redone.
choose Main menu
expect_shown "main menu" main "choosing it"
mx=$WX
my=$WY
snap
# shellcheck disable=SC2086
wait_word $tree Second menu || fail "no Second menu on the screen"
drag "$mx" "$my" "$WX" "$WY"
shot dragged
expect_shown "main menu" main "the drag"
undo_redo "main menu" main "main menu" main

step 3 "menu cut and pasted"
# Second menu cut: Main menu is shown. Undone, Second menu is back and
# shown; redone, it is gone again.
choose Second menu
menu Edit t
shot cut
expect_shown "main menu" main "the cut"
undo_redo "second menu" second "main menu" main
# Pasted: the copy (Menu 1) is shown; the paste undone and redone.
choose Main menu
menu Edit p
shot pasted
expect_shown "menu 1" second "the paste"
undo_redo "main menu" main "menu 1" second

step 4 "menu added and deleted"
# A new menu (Project > New menu) while Menu 1 is shown: the new one is
# shown, empty. Undone, Menu 1 again (current when the step before was
# taken); redone, the new one.
menu Project m
shot added
expect_shown "menu 2" empty "the new menu"
undo_redo "menu 1" second "menu 2" empty
# Main menu deleted with the Delete key in the tree: Menu 1 takes its
# place. Undone, Main menu is back and shown; redone, Menu 1 again. (A click
# on the menu the tree has chosen would start typing its name.)
choose Main menu
keys Delete
shot deleted
expect_shown "menu 1" second "the delete"
undo_redo "main menu" main "menu 1" second

step 5 "track renamed"
# The track chosen in the tree (two rows below Menu 2) while the menu editor
# shows Menu 2, renamed there with F2: the properties show the track and
# stay on it when the rename is undone and redone.
choose Menu 2
expect_shown "menu 2" empty "choosing Menu 2"
xdotool key --delay 80 Down Down
sleep 1.2
xdotool key F2
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 40 Film
xdotool key Return
sleep 0.5
shot renamed
expect_shown "menu 2" empty "the rename" film
# (The reader takes "Bits" in the name field for "bis".)
undo_redo "menu 2" empty "menu 2" empty bi film

quit_saying_no
expect_no_crash_report
echo "undo names passed"
