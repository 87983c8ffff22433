#!/bin/sh
# Drags from the project tree, in the real program. A track dragged from the
# tree over another track and on to the menu canvas, and released there,
# moves nothing: the tree lists the tracks as before and the saved project
# keeps their order (the tree's drag carries nothing the canvas takes). A
# track dragged onto another inside the tree goes after it, and the Edit
# menu's Undo item names the step; Undo puts the track back.
# Usage: tree_drags.sh <thornquaile> <output folder>. TQ_FACTS_READER names
# the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
project=$HOME/projects/tracks.tqp
mkdir -p "$media" "$HOME/projects"
make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"
# A menu and four tracks of one video, in the order Forest, Mountains, Lake,
# Party.
{
  echo '<?xml version="1.0" encoding="ISO-8859-1"?>'
  echo '<dvd type="pal" wide="false">'
  echo '  <menus><menu><name>Main</name><bkgnd size="720,576">one.mpg</bkgnd><buttons>'
  echo '    <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>'
  echo '  </buttons></menu></menus>'
  echo '  <tracks>'
  for name in Forest Mountains Lake Party; do
    echo "    <track><name>$name</name><video>one.mpg</video><audio>one.mpg</audio><end type=\"1\" index0=\"0\"/></track>"
  done
  echo '  </tracks>'
  echo '  <first type="1" index0="0"/>'
  echo '</dvd>'
} >"$media/disc.xml"

# The tracks as the tree lists them, top to bottom, in lower case on one
# line. Both readings of screen_words count (the chosen row's white letters
# read only in the second); the screen is read again (up to 5 times) until
# all four names show.
tree_order() {
  for try in 1 2 3 4 5; do
    snap
    # shellcheck disable=SC2086
    order=$(screen_words $tree | awk '
      { w = tolower($6) }
      w == "forest" || w == "mountains" || w == "lake" || w == "party" { if (!(w in y)) y[w] = $2 }
      END { for (w in y) print y[w], w }' | sort -n | awk '{ printf "%s%s", sep, $2; sep = " " }')
    [ "$(echo "$order" | wc -w)" = 4 ] && { echo "$order"; return 0; }
    sleep 0.5
  done
  echo "$order"
}
expect_tree_order() {
  got=$(tree_order)
  [ "$got" = "$1" ] || fail "$2: the tree lists \"$got\", not \"$1\""
  ok "$2: the tree lists $got"
}
# The tracks of the saved project (Ctrl+S), in their order, on one line.
expect_saved_order() {
  save_with_keys "$project"
  got=$(project_facts | sed -n 's/^track [0-9]* name \(.*\) end .*/\1/p' | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$1" ] || fail "$2: the saved project holds the tracks \"$got\", not \"$1\""
  ok "$2: the saved project holds $got"
}
# The first item of the Edit menu, read off the screen into undo_item; the
# menu is closed again with Escape.
read_undo_item() {
  focus_main
  before=$(shown_windows)
  xdotool mousemove $((MX + $(menu_x Edit))) $((MY + 13)) click 1
  popup=$(new_window "$before") || fail "the Edit menu did not open"
  sleep 0.5
  geometry "$popup"
  snap
  shot edit-menu
  undo_item=$(read_text $((X + 2)) $((Y + 2)) $((WIDTH - 4)) 22)
  xdotool key Escape
  wait_closed "$popup" || fail "the Edit menu stays"
}
# Press on $1 $2, move in steps to $3 $4 and rest there, then on to $5 $6,
# rest, release: a hand's drag from the tree that passes over an item.
drag_over() {
  press_and_move "$1" "$2" "$3" "$4"
  sleep 0.5
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    xdotool mousemove $(($3 + ($5 - $3) * i / 12)) $(($4 + ($6 - $4) * i / 12))
    sleep 0.08
  done
  sleep 0.5
  shot held
  xdotool mouseup 1
  sleep 1
}

step 1 "start-up"
start_saved_as "$project"
top=$(properties_top) || fail "no properties pane"
tree="$MX $((MY + 60)) 230 $((top - MY - 60))"
expect_tree_order "forest mountains lake party" "at start-up"
# shellcheck disable=SC2086
wait_word $tree Mountains || fail "no Mountains in the tree"
mx=$WX
my=$WY
# shellcheck disable=SC2086
wait_word $tree Party || fail "no Party in the tree"
px=$WX
py=$WY
find_picture
shot

step 2 "a track dragged onto the canvas"
# From Mountains over Party (the tree highlights it) to the menu's middle.
# shellcheck disable=SC2046
drag_over "$mx" "$my" "$px" "$py" $(on_menu 400 300)
shot released
expect_tree_order "forest mountains lake party" "after the drop on the canvas"
expect_saved_order "Forest Mountains Lake Party" "after the drop on the canvas"

step 3 "a track dragged onto another in the tree"
drag "$mx" "$my" "$px" "$py"
shot dropped
expect_tree_order "forest lake party mountains" "after the drop on Party"
expect_saved_order "Forest Lake Party Mountains" "after the drop on Party"
read_undo_item
case "$undo_item" in
  *"undo move track"*) ok "the Edit menu's first item reads \"$undo_item\"" ;;
  *) fail "the Edit menu's first item reads \"$undo_item\", not \"Undo Move Track\"" ;;
esac
keys ctrl+z
sleep 1
shot undone
expect_tree_order "forest mountains lake party" "after Undo"

close_program
expect_no_crash_report
echo "tree drags passed"
