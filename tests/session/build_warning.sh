#!/bin/sh
# The box "The project was changed while the disc is being built", in the
# real program. A button's text typed into its Text page and F7 pressed at
# once: the typing is taken before the build copies the project, so no box
# shows while the disc is built, and the saved project has the text. A track
# and a menu chosen in the project tree while a build runs (Clear cache and
# build) change nothing: no box. A menu added while a build runs (Project >
# New menu) is a change the build leaves out: the box says so. So are the
# Undo (Ctrl+Z) that takes that menu away while the next build runs and the
# Redo (Ctrl+Y) that brings it back while the one after runs: each brings
# the box. A project saved and then undone asks to be saved when closed.
# Usage: build_warning.sh <thornquaile> <output folder>. TQ_FACTS_READER
# names the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

project=$HOME/projects/warn.tqp
disc=$HOME/Documents/Thornquaile/warn/VIDEO_TS/VIDEO_TS.IFO
mkdir -p "$HOME/projects" "$HOME/media"
# A 90 s video: its build takes long enough for the choices and the change
# of step 2 to be made while it runs.
make_pal_video "$HOME/media/one.mpg" 90 || fail "ffmpeg could not make the media"
write_description "$HOME/media/disc.xml" one

# Fails when the program shows a box (a window titled Build) before the build
# started by the last key ends with a disc whose stamp differs from $1, or
# within two seconds after.
expect_no_box_until_built() {
  ended=
  for i in $(seq 600); do
    [ -n "$(named '^Build$')" ] && { shot box; fail "$2: a box shows during the build"; }
    snap
    if ! building && [ "$(file_stamp "$disc")" != "$1" ] && [ -e "$disc" ]; then
      ended=1
      break
    fi
    sleep 0.2
  done
  [ -n "$ended" ] || fail "$2: the build did not end"
  for i in $(seq 20); do
    [ -n "$(named '^Build$')" ] && { shot box; fail "$2: a box shows after the build"; }
    sleep 0.1
  done
  ok "$2: no box while the disc was built"
}

step 1 "a button text typed, then F7 at once"
start_saved_as "$project"
left="$MX $((MY + MH / 2)) 230 $((MH / 2))"
find_picture
# The menu's one button chosen on the canvas: the properties show its pane.
# shellcheck disable=SC2046
set -- $(on_menu 160 125)
xdotool mousemove "$1" "$2" click 1
sleep 1
# shellcheck disable=SC2086
click_words $left Text
# The text field lies above the Placement row.
# shellcheck disable=SC2086
wait_word $left Placement || fail "no Placement on the button's Text page"
xdotool mousemove $((MX + 100)) $((WY - 50)) click 1
sleep 0.5
stamp=$(file_stamp "$disc")
xdotool type --delay 40 "Start"
xdotool key F7
shot typed
expect_no_box_until_built "$stamp" "the text typed and F7 at once"
shot built
save_with_keys "$project"
project_facts | grep -qx "caption 0 0 Start" || fail "the saved project does not hold the typed text: $(project_facts)"
ok "the saved project holds the typed text"

# Clear cache and build; waits until the build has started (the tool bar's
# Build button greys).
clear_and_build() {
  menu Build a
  for i in $(seq 100); do
    snap
    building && return 0
    sleep 0.1
  done
  fail "Clear cache and build started no build"
}

step 2 "choices while a build runs"
# The track and the menu in the project tree, found before the build: the
# choices of the build's first seconds are made at once.
top=$(properties_top) || fail "no properties pane"
tree="$MX $((MY + 60)) 230 $((top - MY - 60))"
# shellcheck disable=SC2086
wait_word $tree One || fail "no One in the tree"
track_at="$WX $WY"
# shellcheck disable=SC2086
wait_word $tree Main || fail "no Main in the tree"
menu_at="$WX $WY"
stamp=$(file_stamp "$disc")
clear_and_build
# Choosing objects changes nothing the build copied: the track, the menu and
# the track again, chosen in the project tree, bring no box.
for at in "$track_at" "$menu_at" "$track_at"; do
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
  sleep 0.3
done
snap
building || fail "the build ended before the choices were made: no test"
shot chosen
expect_no_box_until_built "$stamp" "a track and a menu chosen in the tree during the build"

# Waits until the running build ends.
wait_built() {
  for i in $(seq 600); do
    snap
    building || break
    sleep 0.2
  done
  building && fail "the build did not end"
  echo "the build ended $(date -u +%T)"
}

step 3 "a menu added while a build runs"
clear_and_build
menu Project m
snap
building || fail "the build ended before the change: no test"
expect_message "a menu added during the build" "changed while the disc is being built"
shot warned
wait_built

# An undo or a redo replaces the project the build copied as much as any
# edit does: the disc no longer holds what the tree shows.
step 4 "an undo and a redo while a build runs"
for key in ctrl+z ctrl+y; do
  clear_and_build
  keys "$key"
  snap
  building || fail "the build ended before $key: no test"
  expect_message "$key during the build" "changed while the disc is being built"
  shot "warned-$key"
  wait_built
done

step 5 "closing after an undo"
# The saved project holds the added menu; the undo takes it away, so the
# project differs from its file and closing asks to save it.
save_with_keys "$project"
keys ctrl+z
sleep 1
shot undone
keys alt+F4
asked=
for i in $(seq 300); do
  box=$(named "^Thornquaile$" | head -n 1)
  [ -n "$box" ] && { asked=1; break; }
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$asked" ] || fail "closing after an undo did not ask to save"
shot question
ok "closing after an undo asked to save"
give_keyboard "$box" 20 20
xdotool key alt+n
program_ends 30 "No to saving"
expect_no_crash_report
echo "build warning passed"
