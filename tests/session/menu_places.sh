#!/bin/sh
# Where menus open, in the real program: each menu-bar menu under its own
# title, by mouse and by Alt with its letter, in the window as first made and
# maximised; the tool bar's Build drop-down under the Build button.
# Usage: menu_places.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

# The program's window that shows now and did not before ($1: the ids then).
new_window() {
  for id in $(shown_windows); do
    [ "$id" = "$main" ] && continue
    echo "$1" | grep -qx "$id" || { echo "$id"; return 0; }
  done
  return 1
}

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
      for i in $(seq 100); do new_window "$before" >/dev/null && break; sleep 0.1; done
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
quit
echo "menu places passed"
