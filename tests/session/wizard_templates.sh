#!/bin/sh
# The project wizard's first menus as a new user gets them: two videos of six
# chapters each through the file dialog, one pair of shipped templates (the
# main-menu and the chapter-menu template of one look) chosen on the menu
# pages, "finish and build". The project holds one main page for both videos
# and two chapter pages for each, all of the chosen templates, every button
# jumps somewhere, and the disc reads back with a title of six chapters for
# each video, all of it PAL as the videos are; its Play All button plays both
# and ends back on itself. The first main and chapter pages are kept as
# screenshots (NN-main-page.png, NN-chapter-page.png).
# Usage: wizard_templates.sh <thornquaile> <output folder> <look>
# where the look is gallery, list, wide_gallery or wide_list: the templates
# <look>_main.dmn and <look>_chapters.dms. (TQ_MENU_READER and
# TQ_FACTS_READER name the project readers, TQ_NAV_REPLAY the disc's player,
# TQ_IFO_CHECKER the disc reader,
# which this session needs.)
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
look=${3:-}
[ -n "${TQ_MENU_READER:-}" ] || fail "no project reader (TQ_MENU_READER)"
[ -n "${TQ_FACTS_READER:-}" ] || fail "no project reader (TQ_FACTS_READER)"
[ -n "${TQ_IFO_CHECKER:-}" ] || fail "no disc reader (TQ_IFO_CHECKER)"
# The menu pages list the templates by their file names: gallery, list,
# wide_gallery, wide_list.
case $look in
  gallery) slot=0 ;;
  list) slot=1 ;;
  wide_gallery) slot=2 ;;
  wide_list) slot=3 ;;
  *) fail "no templates of the look [$look]" ;;
esac

# Chooses the template in the slot $slot of the template list on the wizard's
# page $1. Three icons show in the list's first row, 139 pixels apart; the
# fourth is the first of the second row, below the list's bottom edge until
# clicks into the scroll bar's trough under its thumb page it into sight.
wizard_template() {
  wizard_page "$1"
  if [ "$slot" -lt 3 ]; then
    xdotool mousemove $((WX + 259 + 139 * slot)) $((WY + 285)) click 1
  else
    for i in 1 2 3; do
      xdotool mousemove $((WX + 661)) $((WY + 327)) click 1
      sleep 0.2
    done
    shot "$1-scrolled"
    xdotool mousemove $((WX + 259)) $((WY + 300)) click 1
  fi
  sleep 0.5
}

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
# Still buttons for a quick build, then the look's template on each page.
wizard_still_menus
wizard_template 2
shot main
wizard_template 3
shot chapters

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
# PAL videos make a PAL disc on a fresh installation (whose Preferences say
# NTSC): the menus as the titles, as the IFO files declare them.
checked=$("$TQ_IFO_CHECKER" "$disc" 2>&1) || fail "the IFO checker refused the disc: $checked"
systems=$(echo "$checked" | awk '$1 == "video" { print $2, $(NF - 1) }' | tr '\n' ' ')
echo "video systems: $systems"
case "$systems" in *VMGM*|*VTSM*) ;; *) fail "no menus on the disc: $systems" ;; esac
echo "$systems" | grep -q NTSC && fail "the disc is not all PAL: $systems"
ok "menus and titles are PAL: $systems"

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
# Each page is the chosen template's: its background is the template's own.
backgrounds=$("$TQ_FACTS_READER" "$HOME/wizard.tqp" | awk '$1 == "media" && $4 == "background" { print $3, $5 }' | tr '\n' ' ')
want="0 ${look}_main_bkgnd.png"
for m in 1 2 3 4; do want="$want $m ${look}_chapters_bkgnd.png"; done
[ "$backgrounds" = "$want " ] || fail "the menus' backgrounds are [$backgrounds], not the $look templates'"
ok "one main page and two chapter pages a video of the $look templates, every button linked"
shot

step 5 "play all"
# The main page's button that plays every title (it jumps to the play list),
# pressed on the disc as a player does: both titles play, then the player is
# back on the main page with that button lit, as after each title alone.
[ -n "${TQ_NAV_REPLAY:-}" ] || fail "no navigation replay (TQ_NAV_REPLAY)"
all=$(echo "$links" | awk '$1 == 0 { n++; if ($3 == "CDvdPlayList") { print n; exit } }')
[ -n "$all" ] || fail "no button of the main page plays the play list: $links"
"$TQ_NAV_REPLAY" "$disc" select "$all" activate >"$out/play-all.txt" 2>&1 || fail "the disc does not play: $(cat "$out/play-all.txt")"
arrivals=$(grep -E '^(FP|VMGM|VTSM|VTS) ' "$out/play-all.txt" | cut -d' ' -f1-9)
main_page=$(echo "$arrivals" | head -n 1 | cut -d' ' -f1-7)
echo "$arrivals" | grep -q '^VTS title 1 ' || fail "Play All did not play the first title: $arrivals"
echo "$arrivals" | grep -q '^VTS title 2 ' || fail "Play All did not play the second title: $arrivals"
ended=$(tail -n 1 "$out/play-all.txt" | cut -d' ' -f1-9)
[ "$ended" = "$main_page button $all" ] ||
  fail "after the last title the player shows \"$ended\", not the main page ($main_page) with button $all lit"
ok "Play All (button $all) plays both titles and comes back to its button: $ended"

step 6 "main page"
# The first main page and the first chapter page on the menu editor's canvas
# of the whole screen, to be looked at.
maximise
# The project tree in the upper left of the window (the reader misses small
# words in a larger area).
tree="$MX $MY $((MW / 6)) $((MH / 2))"
# shellcheck disable=SC2086
click_words $tree Menu 1
shot
step 7 "chapter page"
# shellcheck disable=SC2086
click_words $tree first-Chapters 1
shot
quit
