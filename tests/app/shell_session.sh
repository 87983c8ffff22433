#!/bin/sh
# A session with the real program on a virtual X server, driven with xdotool:
# the first start's tip, the main window's bars, panes and status bar, a
# project opened from a description and saved under a typed name, reopened
# from the recent list after a restart, four recent entries after five
# projects, the layout kept by a regular close (and not by a kill), Reset.
# Usage: shell_session.sh <thornquaile> <output folder>
set -eu
program=$(readlink -f "$1")
mkdir -p "$2"
out=$(readlink -f "$2")
. "$(dirname "$0")/../session/session_lib.sh"
run_inside_xvfb "$@"

work=$TQ_WORK
projects=$work/projects
mkdir -p "$projects"
shot="$out/session.png"
pid=
start() {
  "$program" "$@" >>"$work/program.log" 2>&1 &
  pid=$!
  main=$(wait_window " - Thornquaile") || fail "no main window"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  MX=$X
  MY=$Y
  MW=$WIDTH
  MH=$HEIGHT
}
# The keyboard goes where the pointer is (no window manager).
keys() {
  xdotool mousemove $((MX + 400)) $((MY + 300))
  sleep 0.2
  xdotool key --delay 80 "$@"
}
# Opens the menu-bar popup at x (from the frame's left) and presses keys in it.
menu() {
  at=$1
  shift
  click_popup $((MX + at)) $((MY + 13))
  xdotool key --delay 120 "$@"
}
quit() {
  menu 18 Up Return
  code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "the program ended with $code"
  pid=
}

# 1. First start: the tip of the day, with its grey strip.
"$program" >>"$work/program.log" 2>&1 &
pid=$!
tip=$(wait_window "Tip of the day") || fail "no tip of the day at the first start"
snap
eval "$(xdotool getwindowgeometry --shell "$tip")"
expect_pixel $((X + 30)) $((Y + 150)) "132,130,132" "tip strip"
cp "$shot" "$out/first-start.png"
# "Do not show tips at start-up", then Close.
click_popup $((X + 100)) $((Y + 274))
xdotool key Down Return
sleep 0.5
xdotool mousemove $((X + 100)) $((Y + 100))
sleep 0.2
xdotool key Escape
wait_gone "Tip of the day" || fail "the tip did not close"
main=$(wait_window " - Thornquaile") || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$main")"
MX=$X
MY=$Y
MW=$WIDTH
MH=$HEIGHT
snap
cp "$shot" "$out/main-window.png"
# Places below the tree follow the properties pane's caption, places at the
# bottom and the right follow the window's edges.
PY=$(properties_top) || fail "no properties pane under the tree"
expect_pixel $((MX + 220)) $((MY + 300)) "128,128,128" "view strip"
expect_pixel $((MX + 100)) $((MY + 200)) "255,255,255" "project pane: the tree's body"
# The new project's menu is current: the properties pane shows the menu's page.
expect_pixel $((MX + 16)) $((PY + 102)) "136,136,136" "properties pane: the header of the settings every menu shares"
expect_pixel $((MX + 12)) $((PY + 143)) "246,246,246" "properties pane: the menu page's body"
expect_pixel $((MX + 400)) $((MY + MH - 40)) "$scroll_bar" "the menu editor's scroll bar just above the status bar: no job list"
expect_pixel $((MX + MW - 8)) $((MY + MH - 13)) "255,221,221" "gauge beyond the single-layer mark"
expect_pixel $((MX + 505)) $((MY + 43)) "255,255,255" "tool-bar icon of Build"
# The bars' texts read off the screen: the tool bar's captions, the disc type
# in the status bar, and the items of Build's drop-down.
expect_texts "$MX" $((MY + 30)) 580 24 7 "tool-bar captions" wizard menu track "play list" build
# Nothing builds: Stop is greyed (its light caption is beyond the text reader).
expect_pixel $((MX + 526)) $((MY + 42)) "151,151,151" "Stop's icon greyed while nothing builds"
expect_texts $((MX + MW - 320)) $((MY + MH - 26)) 140 24 7 "disc type in the status bar" "single layer"
before=$(shown_windows || true)
click_popup $((MX + 509)) $((MY + 42))
drop=$(new_window "$before") || fail "Build's drop-down did not open"
eval "$(xdotool getwindowgeometry --shell "$drop")"
snap
expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 6 "Build's drop-down" "build" "clear cache and build" "clear cache"
xdotool key Escape
for i in $(seq 100); do shown_windows | grep -qx "$drop" || break; sleep 0.1; done
shown_windows | grep -qx "$drop" && fail "Build's drop-down stays open"

# About: the picture at the window's top left, the window 55 pixels taller.
picture=$(dirname "$program")/app_about.png
about_height=$(($(identify -format %h "$picture") + 55))
menu 277 Up Return
about=
for i in $(seq 300); do
  for id in $(shown_windows); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$HEIGHT" = "$about_height" ] && about=$id
  done
  [ -n "$about" ] && break
  sleep 0.1
done
[ -n "$about" ] || fail "no About window of height $about_height"
eval "$(xdotool getwindowgeometry --shell "$about")"
snap
want=$(convert "$picture" -format "%[pixel:p{5,5}]" info: | sed -e 's/,1)$/)/' -e 's/^srgba\{0,1\}(\(.*\))$/\1/')
expect_pixel $((X + 5)) $((Y + 5)) "$want" "About picture at the top left"
cp "$shot" "$out/about.png"
xdotool mousemove $((X + WIDTH - 43)) $((Y + HEIGHT - 22)) click 1
gone=
for i in $(seq 300); do
  shown_windows | grep -qx "$about" || { gone=1; break; }
  sleep 0.1
done
[ -n "$gone" ] || fail "About did not close on OK"
quit

# 2. No tip at the next start; a description opened, saved under a typed name.
cat >"$projects/disc.xml" <<XML
<?xml version="1.0"?>
<dvd type="pal"><menus/><tracks/></dvd>
XML
start
sleep 1
xdotool search --onlyvisible --name "Tip of the day" >/dev/null 2>&1 && fail "a tip at the second start"
keys ctrl+o
file_dialog "Open" "$projects/disc.xml"
wait_window "disc.xml - Thornquaile" >/dev/null || fail "the description did not open"
menu 18 Down Down Down Down Return
file_dialog "Save" "$projects/My Disc.tqp"
wait_window "My Disc.tqp - Thornquaile" >/dev/null || fail "not saved under the typed name"
cp "$projects/My Disc.tqp" "$work/saved.tqp"
quit

# 3. Restart, File > 1: the same project; saved again, the same bytes.
start
menu 18 1
wait_window "My Disc.tqp - Thornquaile" >/dev/null || fail "File > 1 did not open the project"
before=$(file_stamp "$projects/My Disc.tqp")
keys ctrl+s
wait_replaced "$projects/My Disc.tqp" "$before" || fail "Save wrote nothing"
cmp "$projects/My Disc.tqp" "$work/saved.tqp" || fail "the project's bytes changed"
echo "ok: reopened from the recent list, same bytes"
quit

# 4. Five projects saved: four recent entries, newest first.
start
menu 18 1
wait_window "My Disc.tqp - Thornquaile" >/dev/null || fail "File > 1 did not open the project"
for n in 1 2 3 4 5; do
  menu 18 Down Down Down Down Return
  file_dialog "Save" "$projects/p$n.tqp"
  wait_window "p$n.tqp - Thornquaile" >/dev/null || fail "p$n.tqp not saved"
done
quit
store="$XDG_CONFIG_HOME/mirolan.hkcu"
recent=$(grep -a -o '"File[0-9]*"=sz:"[^"]*"' "$store" | sed 's|.*/||;s|"$||' | tr '\n' ' ')
[ "$recent" = "p5.tqp p4.tqp p3.tqp p2.tqp " ] || fail "recent files: $recent"
echo "ok: recent files $recent"

# 5. The project pane hidden by a regular close stays hidden; a kill keeps
#    the layout of the last regular close; Reset brings the default back.
start
snap
expect_pixel $((MX + 100)) $((PY + 8)) "221,221,221" "properties caption under the tree"
menu 95 Down Down Down Return
snap
expect_pixel $((MX + 100)) $((PY + 8)) "246,246,246" "tree hidden"
quit
start
snap
expect_pixel $((MX + 100)) $((PY + 8)) "246,246,246" "tree still hidden after a restart"
menu 95 Down Down Down Return
snap
expect_pixel $((MX + 100)) $((PY + 8)) "221,221,221" "tree shown again"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
start
snap
expect_pixel $((MX + 100)) $((PY + 8)) "246,246,246" "after a kill: the last regular close's layout"
menu 95 Up Return
snap
expect_pixel $((MX + 100)) $((PY + 8)) "221,221,221" "Reset layout: the default"
cp "$shot" "$out/reset.png"

# 6. Later starts hand their file to this copy and end: 0 when taken, 1 when
#    the command is refused (520 units or more); the desktop's open does too.
"$program" "$projects/p2.tqp" >>"$work/program.log" 2>&1 || fail "the second start did not end with 0"
wait_window "p2.tqp - Thornquaile" >/dev/null || fail "the running copy did not open p2.tqp"
long="$projects"
while [ ${#long} -lt 520 ]; do long="$long/dddddddddddddddddddddddddddddddddddddddddddddddddd"; done
mkdir -p "$long"
cp "$projects/p1.tqp" "$long/refused.tqp"
code=0
"$program" "$long/refused.tqp" >>"$work/program.log" 2>&1 || code=$?
[ "$code" = 1 ] || fail "a refused hand-over ended with $code"
[ "$(xdotool search --onlyvisible --name ' - Thornquaile' | wc -l)" = 1 ] || fail "a second main window"
echo "ok: hand-over taken (0) and refused (1)"
update-mime-database "$XDG_DATA_HOME/mime" >/dev/null 2>&1
xdg-mime default thornquaile.desktop application/x-thornquaile-project
[ "$(xdg-mime query filetype "$projects/p3.tqp")" = application/x-thornquaile-project ] || fail "file type unknown"
xdg-open "$projects/p3.tqp" >>"$work/program.log" 2>&1 || fail "xdg-open failed"
wait_window "p3.tqp - Thornquaile" >/dev/null || fail "xdg-open did not reach the running copy"
echo "ok: xdg-open reached the running copy"
quit
echo "session passed"
