#!/bin/sh
# A disc that would mix PAL and NTSC, built as a user does: F7 on a project
# of NTSC menus over a PAL title asks first, naming what is mixed; No (the
# default, Enter) builds nothing, Yes builds the disc as it is. The wizard's
# "finish and build" over a PAL and an NTSC video asks the same, naming the
# NTSC track, and No builds nothing.
# Usage: video_systems.sh <thornquaile> <output folder>
# (TQ_IFO_CHECKER names the disc reader, which this session needs.)
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
[ -n "${TQ_IFO_CHECKER:-}" ] || fail "no disc reader (TQ_IFO_CHECKER)"

media=$HOME/media
output=$HOME/Documents/Thornquaile
mkdir -p "$media"
make_pal_video "$media/one.mpg" 4 || fail "ffmpeg could not make the media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=720x480:rate=30000/1001:duration=4" \
  -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=4" -c:v mpeg2video -g 15 -b:v 4M -maxrate 9M \
  -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/two.mpg" || fail "ffmpeg could not make the media"
# The one-track description with NTSC menus.
write_description "$media/mixed.xml" one
sed -i 's/type="pal"/type="ntsc"/' "$media/mixed.xml"

discs() { find "$output" -name VIDEO_TS -type d 2>/dev/null | sort; }
building() { snap; near "$(pixel $((MX + 448)) $((MY + 42)))" "212,212,212"; }

# Waits for the build's question, checks that it names the texts $2... and
# answers with the key $1 (the texts in lower case, as the box is read).
answer_question() {
  key=$1
  shift
  box=$(wait_message) || fail "no question before building a mixed disc"
  [ "$(xdotool getwindowname "$box")" = Build ] || fail "the box is \"$(xdotool getwindowname "$box")\", not Build"
  message_text "$box"
  packed=$(echo "$said" | tr -d ' ')
  for text in "$@"; do
    case "$packed" in *"$(echo "$text" | tr -d ' ')"*) ;; *) fail "no \"$text\" in \"$said\"" ;; esac
  done
  ok "asked: \"$said\""
  shot question
  give_keyboard "$box" 20 20
  xdotool key "$key"
  wait_closed "$box" || fail "the question stays after $key"
}

# While a box is up the whole main window is drawn greyed, and for a moment
# after it closes until the window repaints; the Build button is judged only
# once it shows its idle colour again (a build that started would keep it grey,
# and one that ended by then left a disc).
build_idle() {
  for i in $(seq 15); do
    building || return 0
    sleep 0.2
  done
  fail "a build started after No"
}

# No disc shows within five seconds and Build stays enabled.
expect_no_build() {
  before=$1
  build_idle
  for i in $(seq 25); do
    building && fail "a build started after No"
    [ "$(discs)" = "$before" ] || fail "a disc was written after No: $(discs)"
    sleep 0.2
  done
}

step 1 "F7 answered No"
start "$media/mixed.xml"
close_tip
keys F7
answer_question Return "pal and ntsc" "ntsc menus" main "tracks are pal" "cannot play"
expect_no_build ""
ok "Enter (No): nothing built"
shot

step 2 "F7 answered Yes"
keys F7
answer_question y "ntsc menus"
for i in $(seq 1800); do
  [ -n "$(discs)" ] && ! building && break
  sleep 0.2
done
disc=$(discs)
[ -n "$disc" ] || fail "Yes wrote no disc"
checked=$("$TQ_IFO_CHECKER" "$(dirname "$disc")" 2>&1) || fail "the disc reader refused the disc: $checked"
echo "$checked" | grep '^video ' >"$out/mixed-disc.txt"
# The disc as the user chose it: NTSC menus over a PAL title.
grep -q '^video VMGM NTSC' "$out/mixed-disc.txt" || grep -q '^video VTSM 1 NTSC' "$out/mixed-disc.txt" ||
  fail "no NTSC menus on the disc: $(cat "$out/mixed-disc.txt")"
grep -q '^video VTS 1 PAL' "$out/mixed-disc.txt" || fail "the title is not PAL: $(cat "$out/mixed-disc.txt")"
ok "Yes: the disc was built, NTSC menus over a PAL title"
shot

step 3 "wizard finish and build answered No"
wizard_open
wizard_add "$media" one.mpg two.mpg
wizard_chapters_to_all 1
wizard_still_menus
wizard_page 4
# "Finish and build", then Finish; the open project is asked about first.
xdotool mousemove $((WX + 204)) $((WY + 88)) click 1
sleep 0.3
wizard_next
# A modified project is asked about first (not to be saved).
for i in $(seq 300); do
  [ -z "$(named '^Project wizard$')" ] && break
  save=$(named '^Thornquaile$' | head -n 1)
  if [ -n "$save" ]; then
    give_keyboard "$save" 20 20
    xdotool key n
  fi
  sleep 0.1
done
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
focus_main
before=$(discs)
answer_question n "pal and ntsc" "ntsc tracks" two "tracks are pal" "cannot play"
expect_no_build "$before"
ok "the wizard's build asked first; No: nothing built"
shot
quit_answering_no
expect_no_crash_report
echo "video systems passed"
