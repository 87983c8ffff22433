#!/bin/sh
# After Delete and Undo the project tree and the properties pane show one
# object, and Delete then takes away the object both show. For a track, a
# menu and a play list (two of each kind) one is chosen in the tree, deleted
# and brought back with Ctrl+Z; the tree's highlighted row and the name in
# the properties pane are read from the screen and must both name the object
# brought back. Delete then must take that object away and leave the other.
# Usage: undo_panes.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/alpha.mpg" 2 || fail "ffmpeg could not make the media"
cp "$media/alpha.mpg" "$media/bravo.mpg"
# Two menus (Harbour is the target of no jump, so its Delete asks nothing)
# and two tracks; the two play lists are added in the program.
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu><name>Castle</name><bkgnd size="720,576">alpha.mpg</bkgnd><buttons>
      <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
    </buttons></menu>
    <menu><name>Harbour</name><bkgnd size="720,576">alpha.mpg</bkgnd><buttons>
      <button><name>Back</name><pos>300,300,600,400</pos><target type="1" index0="0"/></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>Alpha</name><video>alpha.mpg</video><audio>alpha.mpg</audio><end type="1" index0="0"/></track>
    <track><name>Bravo</name><video>bravo.mpg</video><audio>bravo.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML

# The words of the tree's highlighted row as both readings give them (a
# bold name reads only as light on dark), in lower case on one line; the
# item's icon may read as a word too. The row is the band of blue across the
# tree near its right edge.
chosen_row() {
  band=$(convert "$shot" -crop "1x$((PY - MY))+$((MX + column - 20))+$MY" +repage txt:- | awk -v top="$MY" '
    NR == 1 { next }
    { split($1, at, "[,:]"); gsub(/[^0-9,]/, "", $2); split($2, c, ",") }
    c[3] > c[1] + 80 { if (first == "") first = top + at[2]; last = top + at[2] }
    END { if (first != "") print first, last - first + 1 }')
  [ -n "$band" ] || return 0
  screen_words "$MX" $((${band% *} - 2)) "$column" $((${band#* } + 4)) |
    awk '{ printf "%s ", tolower($6) }'
}
# The name in the properties pane: the words right of its "Name:" label,
# in lower case on one line.
pane_name() {
  screen_words "$MX" "$PY" "$column" 80 | awk '
    $5 ~ /^words\./ { n++; x[n] = $1; y[n] = $2 + $4 / 2; t[n] = $6; if (tolower($6) == "name:") at = n }
    END {
      if (!at) exit
      for (i = 1; i <= n; i++) if (i != at && x[i] > x[at] && y[i] - y[at] < 6 && y[at] - y[i] < 6) printf "%s ", tolower(t[i])
    }'
}
# Takes the screen (up to about 10 s) until the tree no longer lists the
# words $1; false when it still does.
gone_from_tree() {
  for try in $(seq 30); do
    snap
    # shellcheck disable=SC2086
    word_at $tree "$1" >/dev/null || return 0
    sleep 0.3
  done
  return 1
}
# $1 deleted and brought back with Ctrl+Z while chosen in the tree, $2 the
# other object of its kind: the tree's highlighted row and the pane must
# name the same one of the two, and Delete must take that one away.
delete_undo_delete() {
  click_words $tree "$1"
  keys Delete
  gone_from_tree "$1" || fail "Delete left $1 in the tree"
  keys ctrl+z
  # shellcheck disable=SC2086
  wait_word $tree "$1" || fail "Ctrl+Z did not bring $1 back"
  snap_steady "${column}x$((MH - 60))+$MX+$((MY + 60))"
  shot undone
  row=$(chosen_row)
  name=$(pane_name)
  echo "the tree's chosen row reads \"$row\", the pane's name \"$name\""
  shown=
  for object in "$1" "$2"; do
    word=$(echo "$object" | tr 'A-Z' 'a-z')
    case "$name" in *"$word"*) shown=$object ;; esac
  done
  [ -n "$shown" ] || fail "after the Undo the pane names neither $1 nor $2: \"$name\""
  word=$(echo "$shown" | tr 'A-Z' 'a-z')
  case "$row" in
    *"$word"*) ok "after the Undo the tree and the pane both show $shown" ;;
    *) fail "after the Undo the pane shows $shown, the tree's chosen row reads \"$row\"" ;;
  esac
  [ "$shown" = "$1" ] || fail "after the Undo the tree and the pane show $shown, not $1 that it brought back"
  keys Delete
  gone_from_tree "$shown" || fail "Delete did not take away $shown, which the tree and the pane show"
  shot deleted
  ok "Delete took away $shown"
  keys ctrl+z
  # shellcheck disable=SC2086
  wait_word $tree "$shown" || fail "Ctrl+Z did not bring $shown back"
}

step 1 "start"
start "$media/disc.xml"
close_tip
maximise
menu Project p
menu Project p
pane_areas
# The tree's words below the tool bar.
tree="$MX $((MY + 60)) $column $((PY - MY - 60))"
# shellcheck disable=SC2086
wait_word $tree Play list 2 || fail "the tree does not list the new play lists"
shot

step 2 "track"
delete_undo_delete Alpha Bravo

step 3 "menu"
delete_undo_delete Harbour Castle

step 4 "play list"
delete_undo_delete "Play list 1" "Play list 2"

quit_answering_no
expect_no_crash_report
echo "undo panes passed"
