#!/bin/sh
# A project handed over by a second start (`thornquaile other.xml`, as the
# file manager starts it) while a file dialog of the running copy is open:
# the second copy is answered and ends, and the running copy goes on with the
# user's project: the handed project is neither loaded nor asked about inside
# the dialog or the work it serves, and opens once that is done. Each part
# types a name into a file dialog, lets the second copy hand other.xml over,
# then presses Enter:
#   still: a chapter mark of the track editor's time scale, "Export still
#          picture...": the picture written is of the user's track (red),
#          not of other.xml's (blue); then other.xml opens;
#   save_as: A.tqp changed (a new menu), File > Save As over A.tqp: no
#          question about the user's project shows over the dialog, and
#          A.tqp then holds the user's project, new menu and track; then
#          other.xml opens.
# Run under the address checker too (scripts/session-asan hand_over still).
# Usage: hand_over.sh <thornquaile> <output folder> still|save_as
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?still or save_as}
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 4 color=c=red || fail "ffmpeg could not make the media"
make_pal_video "$media/other.mpg" 4 color=c=blue || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one
write_description "$media/other.xml" other

# Fails unless the program runs and its main window is titled $1.
expect_caption() {
  kill -0 "$pid" 2>/dev/null || { code=0; wait "$pid" || code=$?; pid=; fail "the program ended ($code) $2"; }
  caption=$(xdotool getwindowname "$main")
  [ "$caption" = "$1" ] || { shot; fail "the main window is titled \"$caption\" $2"; }
}

if [ "$part" = still ]; then
  step 1 "export still picture with a second copy"
  start "$media/disc.xml"
  close_tip
  maximise
  caption=$(xdotool getwindowname "$main")
  click_words $MX $((MY + 60)) 230 $((MH / 3)) One
  show_tab Track editor
  track_scale
  # The track's first chapter mark, at its start.
  flag=$(mark_flag $((left - 4)) "$upper" $((MW / 2)))
  [ -n "$flag" ] || fail "no mark's flag on the scale"
  click_popup "$flag" "$upper" 3
  shot menu
  # Move the cursor here, Export still picture...
  xdotool key --delay 120 Down Down Return
  dialog=$(wait_window "^Save the picture$") || fail "Export still picture... opened no dialog"
  give_keyboard "$dialog" 40 40
  xdotool key ctrl+a
  xdotool type --delay 20 "$media/still.jpg"
  second_copy "$media/other.xml" "$dialog"
  expect_caption "$caption" "with the dialog open, after the second copy handed other.xml over"
  give_keyboard "$dialog" 40 40
  xdotool key Return
  # Until the picture is written the main window shows the user's project,
  # and no box of the dialog's says the picture failed. A title read before
  # the picture was there was read before it was written (other.xml opens
  # right after).
  for i in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the still picture was written"
    now=$(xdotool getwindowname "$main")
    [ -e "$media/still.jpg" ] && break
    [ "$now" = "$caption" ] || { shot; fail "the main window is titled \"$now\" before the still picture was written"; }
    box=$(named "^Save the picture$" | grep -vx "$dialog" | head -n 1 || true)
    [ -z "$box" ] || { message_text "$box"; shot; fail "no still picture written: \"$said\""; }
    sleep 0.1
  done
  [ -e "$media/still.jpg" ] || { shot; fail "no still picture written"; }
  wait_gone "^Save the picture$" || fail "the dialog stays"
  # The mean colour of the picture: the user's track is red, other.xml's blue.
  colour=$(convert "$media/still.jpg" -resize 1x1\! -format '%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]' info:)
  set -- $colour
  [ "$1" -gt 180 ] && [ "$3" -lt 80 ] || fail "the still picture is not of the user's red track: $colour"
  ok "the still is of the user's track ($colour)"
  wait_window "^other.xml - Thornquaile$" >/dev/null || fail "other.xml did not open after the dialog"
  shot
  ok "other.xml opened once the picture was written"
else
  step 1 "save as with a second copy"
  project=$media/A.tqp
  start_saved_as "$project"
  # A change: a new menu from the Project menu.
  menu Project Down Return
  caption="A.tqp - Thornquaile"
  menu File Down Down Down Down Return
  dialog=$(wait_window "^Save") || fail "File > Save As opened no dialog"
  give_keyboard "$dialog" 40 40
  xdotool key ctrl+a
  xdotool type --delay 20 "$project"
  stamp=$(file_stamp "$project")
  second_copy "$media/other.xml" "$dialog"
  expect_caption "$caption" "with the dialog open, after the second copy handed other.xml over"
  [ -z "$(named "^Thornquaile$")" ] || { shot question; fail "a question of the program shows over the Save As dialog"; }
  give_keyboard "$dialog" 40 40
  xdotool key Return
  # The dialog's own question whether to replace A.tqp (titled as the
  # dialog); a box of the program's is a question about the handed project.
  ask=
  for i in $(seq 300); do
    if [ -n "$(named "^Thornquaile$")" ]; then
      shot question
      fail "the program asks a question with the Save As dialog open"
    fi
    ask=$(named "^Save" | grep -vx "$dialog" | head -n 1 || true)
    [ -n "$ask" ] && break
    sleep 0.1
  done
  [ -n "$ask" ] || fail "no question whether to replace A.tqp"
  give_keyboard "$ask" 20 20
  xdotool key alt+y
  wait_gone "^Save" || fail "the Save As dialog stays"
  wait_replaced "$project" "$stamp" || fail "A.tqp was not written"
  # Saved, the user's project goes without a question for the handed one.
  wait_window "^other.xml - Thornquaile$" >/dev/null || fail "other.xml did not open after the save"
  [ -z "$(named "^Thornquaile$")" ] || { shot question; fail "the program asks about the saved project"; }
  facts=$(project_facts)
  echo "$facts" | grep -qx "track 0 name One end .*" || fail "A.tqp holds another track: $(echo "$facts" | grep '^track')"
  echo "$facts" | grep -q "^menu 1 name " || fail "A.tqp lacks the user's new menu: $(echo "$facts" | grep '^menu')"
  shot
  ok "A.tqp holds the user's project: its track One and its new menu"
fi

step 2 "the program ends"
expect_caption "$(xdotool getwindowname "$main")" "at the end"
quit
expect_no_crash_report
echo "hand over $part passed"
