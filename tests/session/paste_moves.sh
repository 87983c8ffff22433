#!/bin/sh
# Buttons moved between menus with cut and paste stay whole. The menu Main's
# buttons Top, Side and Low (Low's arrows up to Top and right to Side, set by
# hand; Top jumping to Side) are chosen with Ctrl+A, cut with Ctrl+X and
# pasted into the menu Other with Ctrl+V: no box says that anything was
# deleted, and the properties show the pasted Low (the paste chooses it)
# with its arrows to the pasted Top and Side at once. Saved, the pasted Top
# jumps to the pasted Side. Then Other's buttons are copied, another project
# opened with Ctrl+O and the copy pasted there: the box says that a jump led
# into the project open at the copy, and nothing of a deletion.
# Usage: paste_moves.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/alpha.mpg" 2 || fail "ffmpeg could not make the media"
cp "$media/alpha.mpg" "$media/bravo.mpg"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu><name>Main</name><bkgnd size="720,576">alpha.mpg</bkgnd><buttons>
      <button><name>Top</name><pos>90,80,270,140</pos><target type="3" index0="0"/></button>
      <button><name>Side</name><pos>400,280,580,340</pos><target type="3" index0="0"/></button>
      <button><name>Low</name><pos>90,280,270,340</pos><target type="3" index0="0"/></button>
    </buttons></menu>
    <menu><name>Other</name><bkgnd size="720,576">alpha.mpg</bkgnd><buttons>
      <button><name>Home</name><pos>90,430,270,490</pos><target type="3" index0="0"/></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>Alpha</name><video>alpha.mpg</video><audio>alpha.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML
# The project opened over it: the menu Main with a button that plays Bravo.
write_description "$media/other.xml" bravo
project=$HOME/moves.tqp

# The words right of the properties' label $1 (its text before the colon,
# in lower case) on one line, in lower case; $2 says after what.
label_words() {
  # shellcheck disable=SC2086
  wait_word $props "$1" || fail "the properties show no $1 ($2)"
  snap_steady "${column}x$((MY + MH - PY))+$MX+$PY"
  # shellcheck disable=SC2086
  screen_words $props | awk -v label="$1" '
    $5 ~ /^words\./ { n++; x[n] = $1; y[n] = $2 + $4 / 2; t[n] = tolower($6); sub(/:$/, "", t[n]); if (t[n] == label && !at) at = n }
    END {
      if (!at) exit
      for (i = 1; i <= n; i++)
        if (i != at && x[i] > x[at] && y[i] - y[at] < 6 && y[at] - y[i] < 6 && t[i] != "to") printf "%s ", t[i]
    }'
}
# Fails unless the words right of the label $1 read $2 (after $3).
expect_label() {
  for try in 1 2 3; do
    said=$(label_words "$1" "$3")
    [ "$said" = "$2 " ] && { ok "after $3 $1 reads \"$said\""; return 0; }
    sleep 0.5
  done
  shot
  fail "after $3 the pane's $1 reads \"$said\", not \"$2\""
}
# Shows the menu $1: its name clicked in the project tree, the canvas given
# the keyboard with a click on its empty corner.
show_menu() {
  # shellcheck disable=SC2086
  click_words $tree "$1"
  show_tab Menu editor
  find_picture
  # shellcheck disable=SC2046
  xdotool mousemove $(on_menu 690 550) click 1
  snap_steady "${MW}x$MH+$MX+$MY"
}

step 1 "arrows and a jump set by hand"
start_saved_as "$project"
quit
# Low (0.2) up to Top (0.0) and right to Side (0.1); Top jumps to Side.
"${TQ_LINKS_WRITER:?the links writer}" "$project" 0.2 up 0.0 0.2 right 0.1 0.0 jump 0.1 ||
  fail "the links could not be written"
start "$project"
close_tip
maximise
snap_steady "${MW}x$MH+$MX+$MY"
pane_areas
show_menu Main
shot

step 2 "cut and pasted into another menu"
settled ctrl+a
settled ctrl+x
shot cut
show_menu Other
xdotool key ctrl+v
expect_no_box "Ctrl+X and Ctrl+V"
# The menus' buttons are named by number: Home is "Button 1" and the pasted
# Top "Button 2", Side "Button 3", Low "Button 4" (chosen).
expect_label up "button 2" "the paste"
expect_label right "button 3" "the paste"
shot pasted
save_with_keys "$project"
facts=$(project_facts)
echo "$facts" | grep -q '^button 1 1 .* target CDvdMenuButtonTgt .*Button 3$' ||
  fail "the pasted Top does not jump to the pasted Side: $(echo "$facts" | grep '^button 1 ')"
ok "saved, the pasted Top jumps to the pasted Side"

step 3 "pasted into another project"
settled ctrl+a
settled ctrl+c
keys ctrl+o
file_dialog "^Open$" "$media/other.xml"
wait_window "^other.xml - Thornquaile$" >/dev/null || fail "other.xml did not open"
snap_steady "${MW}x$MH+$MX+$MY"
show_menu Main
xdotool key ctrl+v
expect_message "the paste into another project" "project that was open when you copied"
case "$said" in *deleted*) fail "the box says something was deleted: \"$said\"" ;; esac
shot

quit_answering_no
expect_no_crash_report
echo "paste moves passed"
