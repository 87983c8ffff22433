#!/bin/sh
# The project wizard's first menus as a new user gets them: two videos of six
# chapters each through the file dialog, the menu pages' first templates,
# "finish and build". The project holds one main page for both videos and
# two chapter pages for each, every button jumps somewhere, and the disc
# reads back with a title of six chapters for each video.
# Usage: wizard_templates.sh <thornquaile> <output folder>
# (TQ_MENU_READER names the project reader, which this session needs.)
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
[ -n "${TQ_MENU_READER:-}" ] || fail "no project reader (TQ_MENU_READER)"

media=$HOME/media
mkdir -p "$media"
for name in first second; do
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:v mpeg2video -g 12 -bf 2 -b:v 4M \
    -maxrate 9.8M -bufsize 1835k -c:a mp2 -b:a 128k -ac 2 -f vob "$media/$name.mpg" ||
    fail "ffmpeg could not make $name.mpg"
done

step 1 "two videos of six chapters"
start_past_tip
wizard_open
wizard_add "$media" first.mpg second.mpg
wizard_chapters_to_all 6
shot

step 2 "the menu pages"
# Still buttons for a quick build; each page shows its first template.
wizard_still_menus
wizard_page 2
shot
wizard_page 3
shot

step 3 "finish and build"
wizard_page 4
xdotool mousemove $((WX + 204)) $((WY + 88)) click 1
sleep 0.3
wizard_next
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
ifo=
for i in $(seq 1800); do
  ifo=$(find "$HOME/Documents" -name VIDEO_TS.IFO 2>/dev/null | head -n 1)
  [ -n "$ifo" ] && break
  sleep 0.2
done
[ -n "$ifo" ] || fail "no disc was written"
sleep 2
shot
disc=$(dirname "$(dirname "$ifo")")
chapters=$(lsdvd "$disc" 2>/dev/null | sed -n 's/^Title: [0-9]*, Length: [^ ]* Chapters: 0*\([0-9]*\),.*/\1/p' | tr '\n' ' ')
[ "$chapters" = "6 6 " ] || fail "lsdvd reads titles of [$chapters] chapters"
ok "lsdvd reads two titles of six chapters"

step 4 "the saved menus"
focus_main
menu File Down Down Down Down Return
file_dialog "^Save" "$HOME/wizard.tqp"
wait_window "^wizard.tqp - Thornquaile$" >/dev/null || fail "the project was not saved"
links=$("$TQ_MENU_READER" "$HOME/wizard.tqp" links) || fail "the saved project does not read back"
echo "$links" >"$out/buttons.txt"
pages=$(echo "$links" | cut -d' ' -f1 | sort -u | wc -l)
[ "$pages" = 5 ] || fail "$pages menu pages, not one main page and two chapter pages a video: $links"
# What the buttons jump to: from the main page each video's chapter page and
# the play list; from a chapter page its chapters, the other page and the
# main page's button of the video.
targets() { echo "$links" | awk -v m="$1" '$1 == m { print $3 }' | sort | uniq -c | awk '{ printf "%s %s ", $1, $2 }'; }
[ "$(targets 0)" = "2 CDvdMenuButtonTgt 1 CDvdPlayList " ] || fail "the main page's buttons go to: $(targets 0)"
for m in 1 2 3 4; do
  marks=4
  [ $((m % 2)) = 0 ] && marks=2
  [ "$(targets $m)" = "2 CDvdMenuButtonTgt $marks CDvdTrackMark " ] || fail "chapter page $m's buttons go to: $(targets $m)"
done
echo "$links" | grep -q unlinked && fail "buttons without a target: $(echo "$links" | grep unlinked)"
ok "one main page and two chapter pages a video, every button linked"
shot
quit
