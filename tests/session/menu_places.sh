#!/bin/sh
# Where menus open, in the real program: each menu-bar menu under its own
# title, by mouse and by Alt with its letter, in the window as first made and
# maximised; the tool bar's Build drop-down under the Build button; a context
# menu at the pointer, and its submenu beside it at the screen's right edge.
# Usage: menu_places.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

# Opens a popup (what, then "click X Y" or "key KEYS") and checks that its
# top left lies under its title: from $from to $to across, and 0 to 12
# pixels below $below. Closes it with Escape.
popup_under() {
  what=$1
  before=$(shown_windows)
  case $2 in
    click) click_popup "$3" "$4" ;;
    key)
      xdotool key "$3"
      ;;
  esac
  popup=$(new_window "$before") || fail "$what: no menu opened"
  geometry "$popup"
  shot "$(echo "$what" | tr ' +' '--')"
  [ "$X" -ge "$from" ] && [ "$X" -le "$to" ] && [ "$Y" -ge "$below" ] && [ "$Y" -le $((below + 12)) ] ||
    fail "$what: the menu opened at $X,$Y, not under its title ($from to $to, below $below)"
  ok "$what: at $X,$Y"
  xdotool key Escape
  for i in $(seq 50); do shown_windows | grep -qx "$popup" || break; sleep 0.1; done
}

# Each menu's title is found where the bar draws it (menu_x gives a point
# on it, 12 to 20 pixels from its left end); the menus open below the bar.
bar_menus() {
  below=$((MY + 22))
  for title in Edit Project Tools Help; do
    at=$((MX + $(menu_x $title)))
    from=$((at - 30))
    to=$at
    popup_under "$title by mouse$1" click "$at" $((MY + 13))
  done
  for title in Build Help; do
    focus_main
    at=$((MX + $(menu_x $title)))
    from=$((at - 30))
    to=$at
    popup_under "$title by Alt$1" key "alt+$(echo "$title" | cut -c1 | tr 'A-Z' 'a-z')"
  done
}

step 1 "menu bar"
start
close_tip
focus_main
bar_menus ""

step 2 "drop-down"
# The arrow right of the tool bar's Build button: its menu opens under the
# button (its left end some 70 pixels before the arrow).
focus_main
from=$((MX + 410))
to=$((MX + 490))
below=$((MY + 50))
popup_under "the Build drop-down" click $((MX + 509)) $((MY + 42))

step 3 "maximised"
maximise
bar_menus " maximised"

step 4 "context menu"
# With room on the screen, a context menu opens with its top left at the
# pointer: the menu editor's, from the free canvas in the window's middle.
restore
PX=$((MX + MW / 2)) PY=$((MY + MH / 2))
before=$(shown_windows)
click_popup "$PX" "$PY" 3
popup=$(new_window "$before") || fail "the menu's context menu did not open"
geometry "$popup"
shot
[ "$X" -ge "$PX" ] && [ "$X" -le $((PX + 4)) ] && [ "$Y" -ge "$PY" ] && [ "$Y" -le $((PY + 4)) ] ||
  fail "the context menu opened at $X,$Y, not at the pointer $PX,$PY"
ok "the context menu at the pointer: $X,$Y"
# Its first command makes a button on the menu, found as what changed
# between the side panes.
xdotool key Escape
sleep 0.5
editor="$((MW - 424))x$((MH - 120))+$((MX + 222))+$((MY + 100))"
snap_steady "$editor"
cp "$shot" "$TQ_WORK/no-button.png"
click_popup "$PX" "$PY" 3
xdotool key Down Return
box=
for try in $(seq 50); do
  sleep 0.3
  snap
  box=$(convert "$TQ_WORK/no-button.png" "$shot" -compose difference -composite -crop "$editor" +repage \
    -threshold 10% -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
  # shellcheck disable=SC2086
  set -- $box 0 0
  [ "$1" -gt 40 ] && [ "$2" -gt 20 ] && break
done
# shellcheck disable=SC2086
set -- $box
[ "${1:-0}" -gt 40 ] || fail "no new button on the menu ($box)"
BX=$((MX + 222 + ${3#+} + $1 / 2))
BY=$((MY + 100 + ${4#+} + $2 / 2))
ok "a new button at $BX,$BY"

step 5 "submenu at the screen's edge"
# The window moved until the button is about 100 pixels from the screen's
# right edge: its menu opens left of the pointer, and the menu's Highlight
# submenu beside it on the left, not over it.
right=$(screen_width)
dx=$((right - 100 - BX))
geometry "$main"
xdotool windowmove "$main" $((X + dx)) "$Y"
for i in $(seq 50); do
  focus_main
  [ "$MX" -ge $((X + dx - 2)) ] && break
  sleep 0.2
done
BX=$((BX + dx))
before=$(shown_windows)
click_popup "$BX" "$BY" 3
popup=$(new_window "$before") || fail "the button's context menu did not open"
geometry "$popup"
parent_x=$X parent_w=$WIDTH
before=$(shown_windows)
xdotool key Down Right
submenu=$(new_window "$before") || fail "the Highlight submenu did not open"
geometry "$submenu"
shot
echo "menu at $parent_x (${parent_w} wide), submenu at $X (${WIDTH} wide), screen $right wide"
[ $((X + WIDTH)) -le "$right" ] || fail "the submenu goes beyond the screen's right edge"
[ $((X + WIDTH)) -le $((parent_x + 4)) ] || [ "$X" -ge $((parent_x + parent_w - 4)) ] ||
  fail "the submenu at $X (${WIDTH} wide) lies over its menu at $parent_x (${parent_w} wide)"
ok "the submenu beside its menu"
xdotool key Escape Escape
for i in $(seq 50); do shown_windows | grep -qx "$popup" || break; sleep 0.1; done
quit_saying_no
echo "menu places passed"
