#!/bin/sh
# A project whose media folder moved away, in the real program: choosing a
# track in the tree and showing the track editor changes nothing (opening
# another project asks no question, the file stays as it was); saved while
# its media are away, the project file is written as it was read (the menu
# background's video settings included); with the media back the project
# shows them again.
# Usage: moved_media.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
mkdir -p "$media" "$projects"

for name in one two; do
  make_pal_video "$media/$name.mpg" 3 || fail "ffmpeg could not make the media"
done
write_description "$media/disc.xml" one two

# The message an opened project gives while its media are away: it names
# the files it cannot find.
away_message() {
  expect_message "the media away" "one.mpg of the track one does not exist" "two.mpg of the track two"
}

# Opens a project through Ctrl+O; fails when the program asks to save first.
open_without_question() {
  keys ctrl+o
  file_dialog "^Open$" "$1"
  title="^$(basename "$1") - Thornquaile$"
  for i in $(seq 150); do
    [ -n "$(named "$title")" ] && { away_message; return 0; }
    if box=$(named '^Thornquaile$' | head -n 1) && [ -n "$box" ]; then
      message_text "$box"
      case "$said" in *"cannot be found"*) ;; *) shot question; fail "opening $(basename "$1") asked to save $2" ;; esac
    fi
    sleep 0.1
  done
  fail "$(basename "$1") did not open"
}

step 1 "saved with its media"
start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/moved.tqp"
wait_window "^moved.tqp - Thornquaile$" >/dev/null || fail "not saved as moved.tqp"
cp "$projects/moved.tqp" "$projects/other.tqp"
cp "$projects/moved.tqp" "$TQ_WORK/saved.tqp"
quit

step 2 "an editor shown"
mv "$media" "$HOME/media-away"
start "$projects/moved.tqp"
away_message
close_tip
focus_main
# Track One in the project tree (below Menus, Main and Tracks), then the
# track editor's tab.
click_at 74 159 1
click_at 354 71 1.5
shot track-editor
open_without_question "$projects/other.tqp" "after a track was only shown"
cmp -s "$projects/moved.tqp" "$TQ_WORK/saved.tqp" || fail "moved.tqp changed"
ok "no question; moved.tqp as saved"

step 3 "saved while the media are away"
open_without_question "$projects/moved.tqp" "though nothing was edited"
stamp=$(file_stamp "$projects/moved.tqp")
keys ctrl+s
wait_replaced "$projects/moved.tqp" "$stamp" || fail "Save wrote nothing"
cmp -s "$projects/moved.tqp" "$TQ_WORK/saved.tqp" ||
  fail "saved without its media the file differs ($(stat -c %s "$projects/moved.tqp") bytes, $(stat -c %s "$TQ_WORK/saved.tqp") before)"
ok "the file written as it was read"
quit

step 4 "the media back"
mv "$HOME/media-away" "$media"
start "$projects/moved.tqp"
close_tip
focus_main
# The menu editor shows the background's video again: most of the canvas
# (white while the video was away, the video's test pattern mostly strong
# colours) is coloured.
for try in $(seq 50); do
  snap
  lit=$(convert "$shot" -crop "280x300+$((MX + 260))+$((MY + 180))" +repage -colorspace HSL -channel G -separate \
    +channel -threshold 25% -format '%[fx:round(mean*w*h)]' info:)
  [ "$lit" -gt 40000 ] && break
  sleep 0.3
done
shot menu
[ "$lit" -gt 40000 ] || fail "the menu's background video does not show ($lit of 84000 pixels lit)"
ok "the background video shows ($lit of 84000 pixels lit)"
stamp=$(file_stamp "$projects/moved.tqp")
keys ctrl+s
wait_replaced "$projects/moved.tqp" "$stamp" || fail "Save wrote nothing"
cmp -s "$projects/moved.tqp" "$TQ_WORK/saved.tqp" || fail "saved with its media back the file differs"
ok "with the media back the file is the one first saved"
quit
expect_no_crash_report
echo "moved media passed"
