#!/bin/sh
# Message boxes and dialogs in the real program stay with the window they
# belong to: About and Tip of the day, the question to save on Alt+F4, the
# wizard's question to give every track the chapter settings and its Open
# dialog, and the stream conversion tool's question before it replaces a file
# each belong to the window active when they opened (the main window, the
# wizard, the tool: the innermost open dialog, whatever window the code named),
# stay above it after a click on its title bar, have the keyboard, show their
# icon and answer Escape (Close, Cancel, No) and their letters.
# Usage: boxes_on_top.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=2 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M \
  -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/one.mpg" || fail "ffmpeg could not make the media"
# A program stream of MPEG audio alone, and a file of the name the conversion
# tool derives for its audio stream: converting it asks before replacing.
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:a mp2 -b:a 192k \
  -f vob "$media/song.mpg" || fail "ffmpeg could not make the song"
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=300:sample_rate=48000:duration=5 -c:a mp2 -b:a 192k \
  -f mp2 "$media/song.mpa" || fail "ffmpeg could not make the older song"
cp "$media/song.mpa" "$TQ_WORK/song-before.mpa"

# The window that $1 is transient for (its owner on the screen).
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'; }
# The place of window $1 in the window manager's stacking order, from the
# bottom (0); empty when it is not listed.
stacked() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' '\n' | tr -d ' ' |
    awk -v want="$(printf '0x%x' "$1")" '$0 == want { print NR - 1 }'
}

# The box $1 (what: $2) belongs to the window $3 and stays above it after a
# click on that window's title bar, with the keyboard.
expect_on_top() {
  owner=$(transient_for "$1")
  [ "$owner" = "$(printf '0x%x' "$3")" ] ||
    fail "$2 is transient for ${owner:-nothing}, not its window $(printf '0x%x' "$3")"
  geometry "$3"
  xdotool mousemove $((X + WIDTH / 2)) $((Y - 8)) click 1
  sleep 1
  for i in $(seq 50); do
    [ "$(stacked "$1")" -gt "$(stacked "$3")" ] 2>/dev/null &&
      [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && break
    sleep 0.1
  done
  shot "$(echo "$2" | tr ' ' -)"
  [ "$(stacked "$1")" -gt "$(stacked "$3")" ] 2>/dev/null ||
    fail "$2 went below its window after a click on its title bar: $(xprop -root _NET_CLIENT_LIST_STACKING)"
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] || fail "$2 does not have the keyboard"
  ok "$2: above its window, with the keyboard"
}

# The box $1 shows the icon of its kind: the pixel $2,$3 of its client area
# has the colour $4.
expect_icon() {
  geometry "$1"
  expect_pixel $((X + $2)) $((Y + $3)) "$4" "$5"
}

# Escape closes the window $1 (what: $2).
escape_closes() {
  xdotool key Escape
  for i in $(seq 100); do
    shown_windows | grep -qx "$1" || { ok "Escape closed $2"; return 0; }
    sleep 0.1
  done
  fail "Escape did not close $2"
}

step 1 "about"
start
close_tip
focus_main
before=$(shown_windows)
menu Help Down Down Down Return
box=$(new_window "$before" titled) || fail "no About box"
expect_on_top "$box" "the About box" "$main"
escape_closes "$box" "the About box"

step 2 "tip of the day"
focus_main
before=$(shown_windows)
menu Help Down Down Return
box=$(new_window "$before" titled) || fail "no tip of the day"
expect_on_top "$box" "the tip of the day" "$main"
escape_closes "$box" "the tip of the day"

step 3 "save question"
# A new menu makes a change; Alt+F4 asks whether to save it (a question
# icon: blue); Escape answers Cancel, and the program stays.
menu Project Down Return
sleep 1
focus_main
before=$(shown_windows)
keys alt+F4
box=$(new_window "$before" titled) || fail "no question on closing with a change"
expect_on_top "$box" "the save question" "$main"
expect_icon "$box" 20 28 "32,96,200" "the save question's icon"
escape_closes "$box" "the save question"
kill -0 "$pid" 2>/dev/null || fail "Cancel ended the program"
shown_windows | grep -qx "$main" || fail "Cancel closed the main window"

step 4 "wizard question"
# The wizard's track, then its button that gives every track the shown
# track's chapters: the question belongs to the wizard; Escape answers No.
wizard_open
# The tracks page's Add: the Open dialog belongs to the wizard.
wizard_page 1
xdotool mousemove $((WX + 635)) $((WY + 47)) click 1
dialog=$(wait_window "^Open$") || fail "the wizard's Add opened no file dialog"
expect_on_top "$dialog" "the wizard's Open dialog" "$wizard"
escape_closes "$dialog" "the wizard's Open dialog"
wizard_add "$media" one.mpg
before=$(shown_windows)
xdotool mousemove $((WX + 450)) $((WY + 409)) click 1
box=$(new_window "$before" titled) || fail "the wizard's button asked nothing"
expect_on_top "$box" "the wizard's question" "$wizard"
expect_icon "$box" 20 28 "32,96,200" "the wizard's question's icon"
escape_closes "$box" "the wizard's question"
shown_windows | grep -qx "$wizard" || fail "No closed the wizard"
give_keyboard "$wizard" 100 20
xdotool key Escape
wait_gone "^Project wizard$" || fail "Escape did not close the wizard"

step 5 "conversion question"
# The tool's Streams tab, its input's Browse, the song chosen: the output's
# name becomes song.mpa, which exists, and Convert asks. The tool's code names
# the main window for its box; the box still belongs to the tool.
focus_main
open_conversion_tool
xdotool mousemove $((DX + 128)) $((DY + 21)) click 1
click_popup $((DX + 166)) $((DY + 179))
file_dialog "^Open$" "$media/song.mpg"
snap
wait_texts "$DX" "$DY" "$DW" "$DH" 6 "the output's name" "song.mpa"
for answer in Escape n; do
  before=$(shown_windows)
  xdotool mousemove $((DX + 404)) $((DY + 398)) click 1
  box=$(new_window "$before" titled) || fail "Convert replaced song.mpa without asking"
  expect_on_top "$box" "the conversion question ($answer)" "$tool"
  if [ "$answer" = Escape ]; then
    escape_closes "$box" "the conversion question"
  else
    xdotool key n
    for i in $(seq 100); do
      shown_windows | grep -qx "$box" || break
      sleep 0.1
    done
    shown_windows | grep -qx "$box" && fail "n did not answer the conversion question"
    ok "n answered the conversion question"
  fi
  cmp -s "$media/song.mpa" "$TQ_WORK/song-before.mpa" || fail "$answer: song.mpa was replaced"
done
shown_windows | grep -qx "$tool" || fail "the answers closed the tool"
give_keyboard "$tool" 20 20
xdotool key Escape
wait_gone "^Stream conversion$" || fail "Escape did not close the tool"

focus_main
quit_answering_no
expect_no_crash_report
echo "boxes on top passed"
