#!/bin/sh
# Small conventions of the desktop, read off the real program's screen: a
# tool-bar button's tool tip names its shortcut, the file dialog's type list
# shows a filter's pattern once, and the text style boxes of Preferences show
# the installed face that stands in for a style's face that is not installed,
# while the style keeps the face it names.
# Usage: conventions.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

step 1 "tool tip"
start
close_tip
focus_main
snap
# The tool bar's Build button, found by its caption (read with its icon
# before it).
build=$(screen_words "$MX" $((MY + 28)) "$MW" 30 | awk 'tolower($6) ~ /build$/ { print $1 + $3 / 2, $2 + $4 / 2; exit }')
[ -n "$build" ] || fail "no Build button on the tool bar"
# shellcheck disable=SC2086
set -- $build
xdotool mousemove "$1" "$2"
sleep 0.2
xdotool mousemove $(($1 + 1)) "$2"
# The tip shows below the pointer.
got=
for try in $(seq 20); do
  sleep 0.5
  snap
  got=$(read_text $(($1 - 60)) $(($2 + 8)) 220 36)
  case $got in *"build (f7)"*) break ;; esac
done
shot
case $got in *"build (f7)"*) ok "Build's tool tip: $got" ;; *) fail "Build's tool tip reads \"$got\", not \"Build (F7)\"" ;; esac

step 2 "file type list"
xdotool mousemove $((MX + MW / 2)) $((MY + MH / 2))
keys ctrl+o
dialog=$(wait_window "^Open$") || fail "no Open dialog"
geometry "$dialog"
# The type list is the dialog's lowest line but for its buttons' row.
sleep 1
snap
shot
got=$(read_text "$X" $((Y + HEIGHT - 70)) "$WIDTH" 70 6)
echo "the dialog's lower part reads: $got"
case $got in *"projects"*) ;; *) fail "no project type in the dialog's type list: $got" ;; esac
n=$(echo "$got" | grep -o "tqp" | wc -l)
[ "$n" = 1 ] || fail "the project type's pattern shows $n times: $got"
ok "the pattern shows once"
xdotool key Escape
wait_gone "^Open$" || fail "the Open dialog stays"

step 3 "style faces"
stand_in=$(fc-match -f '%{family[0]}' Arial)
echo "Arial is drawn in $stand_in"
menu Tools Down Return
prefs=$(wait_window "^Preferences$") || fail "no Preferences"
give_keyboard "$prefs" 100 100
geometry "$prefs"
PX=$X PY=$Y PW=$WIDTH PH=$HEIGHT
sleep 1
snap
shot
got=$(read_text "$PX" "$PY" "$PW" "$PH" 11)
echo "the General page reads: $got"
want=$(echo "$stand_in" | tr 'A-Z' 'a-z')
# Sparse reading puts words a line apart: their spaces are squeezed before the face is counted.
n=$(echo "$got" | tr -s ' ' | grep -o "$want" | wc -l)
[ "$n" = 2 ] || fail "the menu and subtitle style boxes do not both show $stand_in ($n)"
ok "both style boxes show $stand_in"
# OK writes both styles; each keeps the face it names.
wait_word "$PX" $((PY + PH - 60)) "$PW" 60 OK || fail "no OK button in Preferences"
xdotool mousemove "$WX" "$WY" click 1
wait_gone "^Preferences$" || fail "Preferences stays after OK"
quit
store="$XDG_CONFIG_HOME/mirolan.hkcu"
for name in MenuTxtStyle SubpTxtStyle; do
  grep -a -q "\"$name\"=sz:\"Arial," "$store" || fail "$name no longer names Arial: $(grep -a "$name" "$store")"
done
ok "the styles keep Arial"
expect_no_crash_report
echo "conventions passed"
