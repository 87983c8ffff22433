#!/bin/sh
# The desktop knows the program after its first start, with nothing done by
# hand: the project type is named for a .tqp file, the program is the one
# that opens it, and the desktop's open starts the program on a project (or
# hands the project to the running copy).
# Usage: desktop.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

projects=$HOME/projects
mkdir -p "$projects"
data=$XDG_DATA_HOME
type=application/x-thornquaile-project

step 1 "first start"
start
close_tip
for cache in "$data/mime/mime.cache" "$data/applications/mimeinfo.cache"; do
  wait_file "$cache" 30 || fail "no $cache after the first start"
done
ok "the desktop's caches are written"
for field in Icon=thornquaile "Comment=" "Categories=AudioVideo;"; do
  grep -q "^$field" "$data/applications/thornquaile.desktop" || fail "the entry has no $field"
done
[ -f "$data/icons/hicolor/32x32/apps/thornquaile.png" ] || fail "no icon in the user's icon theme"
keys ctrl+s
file_dialog "^Save" "$projects/one.tqp"
wait_window "^one.tqp - Thornquaile$" >/dev/null || fail "not saved"
cp "$projects/one.tqp" "$projects/two.tqp"
shot saved

step 2 "file type"
got=$(xdg-mime query filetype "$projects/one.tqp")
[ "$got" = "$type" ] || fail "xdg-mime names the type \"$got\""
got=$(xdg-mime query default "$type")
[ "$got" = thornquaile.desktop ] || fail "the default program for $type is \"$got\""
ok "a project is $type, opened by thornquaile.desktop"

step 3 "open hands over"
xdg-open "$projects/two.tqp" >>"$TQ_WORK/program.log" 2>&1 || fail "xdg-open failed"
wait_window "^two.tqp - Thornquaile$" >/dev/null || fail "the running copy did not take two.tqp"
[ "$(named ' - Thornquaile$' | wc -l)" = 1 ] || fail "a second main window"
shot handed
quit

step 4 "open starts"
# With no copy running, the desktop's open runs the program itself and
# returns when it ends.
xdg-open "$projects/one.tqp" >>"$TQ_WORK/program.log" 2>&1 &
opener=$!
main=$(wait_window "^one.tqp - Thornquaile$") || fail "xdg-open did not start the program on one.tqp"
pid=$(xdotool getwindowpid "$main")
close_tip
focus_main
shot started
menu File Up Return
code=0
wait "$opener" || code=$?
pid=
[ "$code" = 0 ] || fail "the program started by xdg-open ended with $code"
echo "session passed"
