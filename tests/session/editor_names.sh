#!/bin/sh
# The editors name what they show. A target popup of the properties ticks
# the target the object has, not "(None)"; after a menu is dragged to
# another place in the project tree, the menu editor's header and the
# properties name the same menu, the one the tree shows chosen.
# Usage: editor_names.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
stripe_project "$media" 2 || fail "ffmpeg could not make the media"

# The number of dark pixels (every channel below 96) in the crop "WxH+X+Y"
# of the screenshot: a tick mark's.
dark_pixels() {
  convert "$shot" -crop "$1" +repage txt:- | awk 'NR > 1 {
    split($2, v, "[(,)]"); if (v[2] < 96 && v[3] < 96 && v[4] < 96) n++ } END { print n + 0 }'
}

# The text of the properties' name field, as the screen shows it.
properties_name() {
  snap
  # shellcheck disable=SC2086
  wait_word $MX $MY $((MW / 3)) $MH Name: || fail "no Name: on the screen"
  set -- "$WX" "$WY"
  read_text $(($1 + 20)) $(($2 - 10)) 160 20
}

# The text of the menu editor's header, as the screen shows it.
header_name() {
  snap
  # shellcheck disable=SC2086
  wait_word $MX $MY $MW 120 Menu editor || fail "no Menu editor on the screen"
  set -- "$WX" "$WY"
  read_text $(($1 - 40)) $(($2 + 14)) 180 22
}

step 1 "end action popup"
start "$media/disc.xml"
close_tip
focus_main
# The words are looked for where they are: the tree and the properties in the
# window's left third, the editors' tabs along its top (the reader misses
# small words in an area as large as the whole window).
left="$MX $MY $((MW / 3)) $MH"
tabs="$MX $MY $MW 120"
# The track in the project tree: its properties show its end action, Main menu.
snap
# shellcheck disable=SC2086
wait_word $left Tracks || fail "no Tracks on the screen"
set -- "$WX" "$WY"
# shellcheck disable=SC2086
click_words $MX $2 $((MW / 3)) 40 Bits
# shellcheck disable=SC2086
click_words $left End action:
ex=$WX
ey=$WY
before=$(shown_windows)
# shellcheck disable=SC2086
click_words $ex $((ey - 14)) $((MW / 3)) 28 Main menu
popup=$(new_window "$before") || fail "the end action button opened no popup"
geometry "$popup"
PX=$X
PY=$Y
PW=$WIDTH
PH=$HEIGHT
sleep 0.5
shot popup
# shellcheck disable=SC2086
wait_word $PX $PY $PW $PH "(none)" || fail "no (none) on the screen"
set -- "$WX" "$WY"
nx=$1
ny=$2
echo "popup ${PW}x$PH+$PX+$PY, (None) at $nx,$ny"
n=$(dark_pixels "$((nx - PX - 30))x12+$((PX + 2))+$((ny - 6))")
[ "$n" = 0 ] || fail "the popup ticks (None) ($n dark pixels beside it) though the track ends in Main menu"
ok "(None) is not ticked"
# The menus' submenu, then Main menu's: the entry of the menu itself is ticked.
shown=$(shown_windows)
# shellcheck disable=SC2086
wait_word $PX $PY $PW $PH Menus || fail "no Menus on the screen"
set -- "$WX" "$WY"
xdotool mousemove "$1" "$2"
sub=$(new_window "$shown") || fail "no submenu of the menus"
geometry "$sub"
SX=$X
SY=$Y
SW=$WIDTH
SH=$HEIGHT
shown=$(shown_windows)
# shellcheck disable=SC2086
wait_word $SX $SY $SW $SH Main menu || fail "no Main menu on the screen"
set -- "$WX" "$WY"
xdotool mousemove $((SX + 10)) "$2" mousemove "$1" "$2"
sub=$(new_window "$shown") || fail "no submenu of Main menu"
geometry "$sub"
sleep 0.5
shot submenu
# Its first entry, at the top, stands for the menu itself.
n=$(dark_pixels "24x20+$((X + 2))+$((Y + 2))")
[ "$n" -gt 5 ] || fail "Main menu is not ticked in its submenu ($n dark pixels)"
ok "Main menu is ticked ($n dark pixels)"
xdotool key Escape Escape Escape
wait_closed "$popup" || fail "the popup stays after Escape"

step 2 "menu dragged in the tree"
# Main menu chosen in the tree, the DVD map shown, then Main menu dragged
# onto Second menu: it becomes the second.
snap
# shellcheck disable=SC2086
wait_word $left Menus || fail "no Menus on the screen"
set -- "$WX" "$WY"
tree="$MX $2 $((MW / 3)) 60"
# shellcheck disable=SC2086
click_words $tree Main menu
mx=$WX
my=$WY
# shellcheck disable=SC2086
click_words $tabs DVD map
snap
# shellcheck disable=SC2086
wait_word $tree Second menu || fail "no Second menu on the screen"
set -- "$WX" "$WY"
drag "$mx" "$my" "$1" "$2"
sleep 1
shot dragged
# shellcheck disable=SC2086
click_words $tabs Menu editor
sleep 1
shot editor
header=$(header_name)
name=$(properties_name)
echo "header \"$header\", properties \"$name\""
case $header in *"main menu"*) ;; *) fail "the header names \"$header\", not the menu dragged (main menu)" ;; esac
case $name in *"main menu"*) ;; *) fail "the properties name \"$name\" while the header names \"$header\"" ;; esac
ok "the header and the properties name Main menu"

quit_saying_no
expect_no_crash_report
echo "editor names passed"
