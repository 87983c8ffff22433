#!/bin/sh
# Controls that must do what they show, in the real program: the status bar's
# disc type moves the capacity mark, the menu editor's arranging commands
# from the canvas's menu, renaming a menu in the project tree (F2 and a slow
# second click), the left pane's edge dragged wider, Enter pressing the
# wizard's Next and Finish, and Help > Tip of the day with tips at start-up
# switched off.
# Usage: controls.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

projects=$HOME/projects
mkdir -p "$projects"

step 1 "first start"
start
close_tip
# Room for the whole menu on the canvas.
xdotool windowsize "$main" 1200 950
sleep 1
focus_main
shot

step 2 "disc type"
# The status bar's last panes: the disc type (100 pixels), then the gauge
# (200), whose pink part lies beyond the capacity mark.
bar_y=$((MY + MH - 5))
snap
single=$(colour_runs "$bar_y" $((MX + MW - 200)) $((MX + MW)) 255,221,221 | head -n 1)
[ -n "$single" ] || fail "the gauge shows no part beyond the mark"
click_popup $((MX + MW - 250)) $((MY + MH - 11))
xdotool key Down Down Return
for try in $(seq 50); do
  snap
  double=$(colour_runs "$bar_y" $((MX + MW - 200)) $((MX + MW)) 255,221,221 | head -n 1)
  [ "${double#* }" -gt $((${single#* } * 2)) ] 2>/dev/null && break
  sleep 0.3
done
[ "${double#* }" -gt $((${single#* } * 2)) ] 2>/dev/null ||
  fail "Double Layer left the mark in place (beyond it: $single pixels before, $double after)"
ok "the mark moved from $single to $double (start and width beyond it)"
shot double

step 3 "arranging commands"
# The menu (nothing on it) on the canvas: where the grey around it ends.
find_picture
left=$CX0
top=$CY0
bottom=$CY1
[ "$((bottom - top))" -gt 300 ] || fail "no menu on the canvas ($CX0,$CY0 to $CX1,$CY1)"
# Two buttons from the canvas's menu, made at its top and bottom left
# corners (the editor finds them a free place).
for y in $((top + 15)) $((bottom - 15)); do
  click_popup $((left + 15)) "$y" 3
  xdotool key Down Return
  sleep 1
done
# Both chosen: the canvas takes the keyboard (a click on an empty corner),
# then Edit > Select All.
xdotool mousemove $((left + 5)) $((bottom - 5)) click 1
sleep 0.5
menu Edit Up Return
sleep 0.5
shot selected
# The canvas's menu again, on an empty corner: its last commands are the
# arranging ones, "Align left edges" nine from the bottom.
click_popup $((left + 15)) $((bottom - 5)) 3
shot menu
xdotool key Up Up Up Up Up Up Up Up Up Return
sleep 1
keys ctrl+s
file_dialog "^Save" "$projects/arranged.tqp"
wait_window "^arranged.tqp - Thornquaile$" >/dev/null || fail "not saved"
shot aligned
if [ -n "${TQ_MENU_READER:-}" ]; then
  items=$("$TQ_MENU_READER" "$projects/arranged.tqp" | grep '^0 button ') || fail "the saved project does not read back"
  [ "$(echo "$items" | wc -l)" = 2 ] || fail "the menu holds: $items"
  [ "$(echo "$items" | awk '{ print $3 }' | sort -u | wc -l)" = 1 ] || fail "the buttons' left edges differ: $items"
  ok "the two buttons share their left edge: $(echo $items)"
else
  waiting 3 "arranging commands" "no menu reader to check the saved buttons"
fi

step 4 "rename in the tree"
# The menu's entry in the project pane (below the project's own entry, the
# tree's first), renamed with F2.
wait_word "$MX" "$MY" 200 200 Untitled || fail "no project entry in the project tree"
tree="$MX $WY 200 120"
# shellcheck disable=SC2086
wait_word $tree Menu || fail "no menu entry in the project tree"
xdotool mousemove "$WX" "$WY" click 1
sleep 1.2
xdotool key F2
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 30 Intro
xdotool key Return
# shellcheck disable=SC2086
wait_word $tree Intro || fail "F2 did not rename the menu"
ok "F2 renamed the menu"
shot f2
# A second, slow click on the selected entry edits it as well; the editor's
# header follows.
xdotool mousemove "$WX" "$WY" click 1
sleep 2
xdotool key ctrl+a
xdotool type --delay 30 Outro
xdotool key Return
# shellcheck disable=SC2086
wait_word $tree Outro || fail "a slow second click did not rename the menu"
wait_word $((MX + 200)) $((MY + 20)) 400 120 Outro || fail "the editor's header does not show the new name"
ok "a slow second click renamed the menu, the header shows it"
shot slow-click

step 5 "pane edge"
# The project tree's white body (the row's first long white run; an empty
# menu's canvas is white too) ends a few pixels before the pane's edge; a
# drag from that edge 120 pixels to the right widens the pane.
row=$((MY + 250))
tree_body() { colour_runs "$row" "$MX" $((MX + MW / 2)) 255,255,255 | awk '$2 > 100' | sort -n | head -n 1; }
snap
body=$(tree_body)
edge=$((${body% *} + ${body#* } + 3))
drag "$edge" "$row" $((edge + 120)) "$row"
sleep 0.5
snap
wider=$(tree_body)
[ "${wider#* }" -gt $((${body#* } + 100)) ] 2>/dev/null || fail "the pane's edge did not follow the drag ($body, then $wider)"
ok "the tree is ${wider#* } pixels wide (was ${body#* })"
shot wider

step 6 "wizard keys"
# Enter presses the button that reads Next, and Finish on the last page
# (a new project, so the wizard has no video to finish with).
wizard_open
give_keyboard "$wizard" 300 200
buttons="$WX $((WY + HEIGHT - 60)) $WIDTH 60"
# shellcheck disable=SC2086
wait_word $buttons Next || fail "no Next button"
pages=0
# shellcheck disable=SC2086
while word_at $buttons Next >/dev/null; do
  [ "$pages" -lt 5 ] || fail "Enter did not lead to the wizard's last page"
  xdotool key Return
  pages=$((pages + 1))
  sleep 1
  [ -n "$(named '^Project wizard$')" ] || fail "Enter closed the wizard"
  snap
done
[ "$pages" = 4 ] || fail "Enter turned the wizard to its last page after $pages presses"
# shellcheck disable=SC2086
word_at $buttons Finish >/dev/null || fail "the last page shows no Finish"
ok "Enter pressed Next up to the last page"
shot finish-page
# Finish with no video asks for one first: its box is Finish's answer.
xdotool key Return
box=$(wait_window "^Thornquaile$") || fail "Enter did not press Finish"
ok "Enter pressed Finish (it asks for a video first)"
give_keyboard "$box" 20 20
xdotool key Return
wait_gone "^Thornquaile$" || fail "the box stays"
give_keyboard "$wizard" 300 200
xdotool key Escape
wait_gone "^Project wizard$" || fail "Escape left the wizard open"
focus_main

step 7 "tip of the day"
# Tips at start-up switched off in the tip itself, then the tip asked for.
menu Help Down Down Return
tip=$(wait_window "^Tip of the day$") || fail "Help gave no tip while tips show at start-up"
geometry "$tip"
give_keyboard "$tip" 100 100
wait_word "$X" "$Y" "$WIDTH" "$HEIGHT" Show || fail "no start-up choice in the tip"
click_popup "$WX" "$WY"
xdotool key Down Return
sleep 0.5
xdotool key Escape
wait_gone "^Tip of the day$" || fail "the tip did not close"
focus_main
menu Help Down Down Return
wait_window "^Tip of the day$" >/dev/null || fail "Help > Tip of the day showed nothing with tips at start-up off"
ok "the tip shows when asked for"
shot tip
xdotool key Escape
wait_gone "^Tip of the day$" || fail "the tip did not close"
# File > Exit, the question to save answered No with its key.
menu File Up Return
box=$(wait_window "^Thornquaile$") || fail "closing did not ask to save"
give_keyboard "$box" 20 20
xdotool key n
code=0
wait "$pid" || code=$?
pid=
[ "$code" = 0 ] || fail "the program ended with $code"
echo "session passed"
