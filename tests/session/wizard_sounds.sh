#!/bin/sh
# The project wizard's menu sound, chosen as a new user chooses it: on the
# main menu page, Audio "..." given the commonest sound file (44.1 kHz 16-bit
# stereo WAV) and then an old one (22.05 kHz 8-bit): each is refused at once
# with the reason in words, and the field stays empty. Given one a menu takes
# (48 kHz 16-bit), the page keeps it; Finish then makes the menus without a
# word of failure, and they carry that sound.
# Usage: wizard_sounds.sh <thornquaile> <output folder>
# (TQ_FACTS_READER names the project reader.)
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 2 || fail "ffmpeg could not make the video"
sound() { ff -f lavfi -i "sine=frequency=440:sample_rate=$1:duration=2" -ac "$2" -c:a "$3" "$media/$4"; }
sound 44100 2 pcm_s16le cd.wav || fail "ffmpeg could not make cd.wav"
sound 22050 1 pcm_u8 old.wav || fail "ffmpeg could not make old.wav"
sound 48000 2 pcm_s16le good.wav || fail "ffmpeg could not make good.wav"

# Audio "..." of the menu page shown: the button right of the Audio row's
# field, found by the row's label; the file dialog given the file $1.
choose_sound() {
  # shellcheck disable=SC2086
  wait_word $page Audio* || fail "no Audio row on the menu page"
  xdotool mousemove $((PX + PW - browse)) "$WY" click 1
  file_dialog "^Open$" "$media/$1"
  WX=$ZX
  WY=$ZY
}
# The box over the wizard (captioned as the program) holds the texts $2...;
# $1 says what is checked. Closed with Enter.
expect_refusal() {
  box=$(wait_window "^Thornquaile$") || fail "$1: no message"
  expect_box "$box" "$@"
}
# The sound $1 chosen is refused by a box that names it and holds the
# texts $3... ($2 says which sound), and the page keeps no sound of that name.
expect_refused() {
  name=$1
  what=$2
  shift 2
  choose_sound "$name"
  expect_refusal "$what" "$name" "$@"
  field=$(audio_field)
  case "$field" in *"${name%.wav}"*wav*) fail "the page kept the refused $name: \"$field\"" ;; esac
}
# The words of the Audio row right of its label, in lower case.
audio_field() {
  snap
  # shellcheck disable=SC2086
  word_at $page Audio* >/dev/null || return 0
  at=$(word_at $page Audio*)
  y=${at#* }
  read_text $((${at% *} + 30)) $((y - 11)) $((PW - browse - 60 - (${at% *} - PX))) 22
  WX=$ZX
  WY=$ZY
}

step 1 "the wizard's main menu page"
start_past_tip
wizard_open
# The wizard's place and size (the helpers below measure other windows).
ZX=$WX
ZY=$WY
ZW=$WIDTH
ZH=$HEIGHT
wizard_add "$media" one.mpg
wizard_still_menus
wizard_page 2
# The page: the wizard's area right of its page list.
PX=$((ZX + 150))
PW=$((ZW - 150))
page="$PX $ZY $PW $ZH"
# "..." stands this far left of the page's right edge (its "X" beside it).
browse=${TQ_BROWSE_OFFSET:-62}
shot

step 2 "a 44.1 kHz sound"
expect_refused cd.wav "the 44.1 kHz sound" "cannot go on a dvd" "sample rate is not 48 khz"
shot

step 3 "a 22.05 kHz 8-bit sound"
expect_refused old.wav "the 8-bit sound" "8-bit" "22050"
shot

step 4 "a sound menus take, and Finish"
choose_sound good.wav
# The field shows the whole path, its last letters at the field's edge where
# the text reader often loses them: here it only has to show a file of the
# media folder; the saved project below says which one.
for try in $(seq 20); do
  field=$(audio_field)
  case "$field" in *media/*) break ;; esac
  sleep 0.3
done
case "$field" in *media/*) ok "the page took a sound: \"$field\"" ;; *) shot; fail "the page did not take good.wav: \"$field\"" ;; esac
wizard_page 4
wizard_next
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
expect_no_box "Finish"
focus_main
menu File Down Down Down Down Return
file_dialog "^Save" "$HOME/sounds.tqp"
wait_window "^sounds.tqp - Thornquaile$" >/dev/null || fail "the project was not saved"
project=$HOME/sounds.tqp
sounds=$(project_facts | awk '$1 == "media" && $2 == "menu" && $4 == "audio" { print $5 }' | sort -u | tr '\n' ' ')
[ "$sounds" = "good.wav " ] || fail "the menus' sounds are [$sounds], not good.wav"
ok "the menus carry good.wav"
shot

quit
expect_no_crash_report
echo "wizard sounds passed"
