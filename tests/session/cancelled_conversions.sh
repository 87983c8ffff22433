#!/bin/sh
# A conversion of the stream conversion tool's DVD audio page stopped part
# way, in the real program: with the running Convert button (the dialog says
# Cancelled) and with Alt+F4 on the dialog (it closes once the job stopped),
# for MPEG audio and for PCM (a WAVE file). An existing output whose
# replacing the user confirmed stays byte for byte as it was, and a new name
# gets no file at all; no working file is left beside either. A whole
# conversion still gives its file, as long as its input. First, an 8-bit
# and a 6-channel WAVE file chosen as the input are refused with what each
# holds and what the page takes, and so is a stereo input written over with
# six channels after it was chosen, when Convert is pressed.
# Usage: cancelled_conversions.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

# A long input (44.1 kHz, so the tool converts without asking) gives the
# stop time to land while the job runs; a short one is converted whole.
media=$HOME/media
mkdir -p "$media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1080 -ac 1 \
  -c:a mp2 -b:a 64k "$media/long.mp2" || fail "ffmpeg could not make the long input"
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=660:sample_rate=44100:duration=20 -ac 1 \
  -c:a mp2 -b:a 64k "$media/short.mp2" || fail "ffmpeg could not make the short input"

# The dialog's places, from its client area's corner (DX, DY): the DVD audio
# tab, the input's Browse, the output's field, the kind's list, Convert (the
# running job's stop) and the progress bar's text.
tab_x=210 tab_y=21
browse_x=166 browse_y=179
output_x=300 output_y=229
kind_x=396 kind_y=258
convert_x=404 convert_y=398

# The tool on its DVD audio page, the input $1 chosen through Browse.
choose_input() {
  focus_main
  open_conversion_tool
  xdotool mousemove $((DX + tab_x)) $((DY + tab_y)) click 1
  sleep 0.5
  click_popup $((DX + browse_x)) $((DY + browse_y))
  file_dialog "^Open$" "$1"
}

# The tool on its DVD audio page with the input $1, the kind chosen by its
# place in the list ($2 Down keys from the first: 0 MPEG audio, 1 PCM 48 kHz)
# and the output $3 typed into its field.
set_up_conversion() {
  choose_input "$1"
  give_keyboard "$tool" 20 20
  click_popup $((DX + kind_x)) $((DY + kind_y))
  xdotool key Home
  [ "$2" = 0 ] || xdotool key --delay 80 $(seq "$2" | sed 's/.*/Down/')
  xdotool key Return
  sleep 0.5
  xdotool mousemove $((DX + output_x)) $((DY + output_y)) click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
  sleep 0.3
}

# The progress bar's text read as $1 (up to about 10 s), under the heading $2.
wait_bar() { snap; wait_texts $((DX + 8)) $((DY + 386)) 200 24 7 "$2" "$1"; }

# Convert; an existing output's question (the tool's own box) answered Yes.
press_convert() {
  before=$(shown_windows)
  xdotool mousemove $((DX + convert_x)) $((DY + convert_y)) click 1
  if [ -n "${1:-}" ]; then
    box=$(new_window "$before" titled) || fail "Convert asked nothing before replacing $1"
    give_keyboard "$box" 20 20
    xdotool key y
  fi
}

# Waits (up to 60 s) until the job writes: a working file beside the output
# $1 holds bytes, or the output differs from what it was ($2, its copy; none
# for a new name). The job has then begun and is far from its end.
wait_writing() {
  for i in $(seq 600); do
    [ -s "$1.part" ] && return 0
    if [ -n "${2:-}" ]; then
      cmp -s "$1" "$2" || return 0
    else
      [ -s "$1" ] && return 0
    fi
    sleep 0.1
  done
  fail "the conversion into $1 never began to write"
}

# The folder of the outputs holds exactly the names $@ (sorted), with no
# working file: what a stopped job left.
expect_outputs() {
  left=$(ls "$outputs" | sort | tr '\n' ' ')
  want=$(for name in "$@"; do echo "$name"; done | sort | tr '\n' ' ')
  [ "$left" = "$want" ] || fail "$case_what: the output folder holds \"$left\", expected \"$want\""
}

outputs=$HOME/outputs
mkdir -p "$outputs"
start
close_tip

n=1
step "$n" "8-bit and 6-channel inputs refused"
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 1 \
  -c:a pcm_u8 "$media/eight.wav" || fail "ffmpeg could not make the 8-bit input"
choose_input "$media/eight.wav"
box=$(wait_window "^Error$") || fail "the 8-bit WAVE file was taken without a word"
expect_box "$box" "the 8-bit file's refusal" "holds 8-bit linear pcm at 48000 hz" "only of 16, 20 or 24 bits"
# Six channels: a disc takes them as they are, the converter only one or two.
ff -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 6 -c:a pcm_s16le "$media/six.wav" ||
  fail "ffmpeg could not make the 6-channel input"
click_popup $((DX + browse_x)) $((DY + browse_y))
file_dialog "^Open$" "$media/six.wav"
box=$(wait_window "^Error$") || fail "the 6-channel WAVE file was taken without a word"
expect_box "$box" "the 6-channel file's refusal" "holds 16-bit linear pcm of 6 channels at 48000 hz" \
  "only of one or two channels"
give_keyboard "$tool" 20 20
xdotool key Escape
wait_gone "^Stream conversion$" || fail "Escape left the tool open"

n=$((n + 1))
step "$n" "an input written over after it was chosen"
# Stereo at 44.1 kHz, taken without a question; then the 6-channel file is
# copied over it with the tool open. Convert reads the file as it is now:
# refused with the page's reason, and no job runs.
ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -c:a pcm_s16le "$media/over.wav" ||
  fail "ffmpeg could not make the stereo input"
set_up_conversion "$media/over.wav" 0 "$outputs/over.mpa"
cp "$media/six.wav" "$media/over.wav"
press_convert
box=$(wait_window "^Error$") || fail "Convert took the file written over with 6 channels without a word"
expect_box "$box" "the written-over file's refusal at Convert" "holds 16-bit linear pcm of 6 channels at 48000 hz" \
  "only of one or two channels"
shot
[ -e "$outputs/over.mpa" ] && fail "a job ran on the file written over ($(stat -c %s "$outputs/over.mpa") bytes)"
give_keyboard "$tool" 20 20
xdotool key Escape
wait_gone "^Stream conversion$" || fail "Escape left the tool open"

for kind in mpa wav; do
  case $kind in mpa) down=0 ;; *) down=1 ;; esac
  for way in button alt-F4; do
    for output in keep fresh; do
      n=$((n + 1))
      step "$n" "$kind $output $way"
      case_what="$kind, $output, stopped with $way"
      rm -rf "$outputs"
      mkdir -p "$outputs"
      file=$outputs/$output.$kind
      if [ "$output" = keep ]; then
        # The user's own file of that name: not a conversion's.
        head -c 300000 /dev/urandom >"$file"
        cp "$file" "$TQ_WORK/before"
        sum=$(md5sum <"$file")
      fi
      set_up_conversion "$media/long.mp2" "$down" "$file"
      if [ "$output" = keep ]; then
        press_convert "$file"
        wait_writing "$file" "$TQ_WORK/before"
      else
        press_convert
        wait_writing "$file"
      fi
      if [ "$way" = button ]; then
        # The running Convert button stops the job; the dialog stays.
        xdotool mousemove $((DX + convert_x)) $((DY + convert_y)) click 1
        wait_bar cancelled "the bar after the stop"
        shot
        give_keyboard "$tool" 20 20
        xdotool key Escape
        wait_gone "^Stream conversion$" || fail "Escape left the tool open"
      else
        give_keyboard "$tool" 20 20
        xdotool key alt+F4
        wait_gone "^Stream conversion$" || fail "Alt+F4 left the tool open"
        shot
      fi
      if [ "$output" = keep ]; then
        [ -f "$file" ] || fail "$case_what: the user's $output.$kind is gone"
        [ "$(md5sum <"$file")" = "$sum" ] ||
          fail "$case_what: $output.$kind changed ($(stat -c %s "$file") bytes, $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" 2>/dev/null || true) s by ffprobe)"
        expect_outputs "$output.$kind"
        ok "$case_what: $output.$kind as it was, nothing beside it"
      else
        [ -e "$file" ] &&
          fail "$case_what: a cut file under the output's name ($(stat -c %s "$file") bytes, $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" 2>/dev/null || true) s by ffprobe)"
        expect_outputs
        ok "$case_what: no file made"
      fi
    done
  done
  n=$((n + 1))
  step "$n" "$kind whole"
  case_what="$kind, whole"
  file=$outputs/whole.$kind
  set_up_conversion "$media/short.mp2" "$down" "$file"
  press_convert
  # The bar says done once the job has renamed its working file over the
  # output; on a loaded machine the conversion alone can outlast the bar's
  # reading, so its end is waited for first (up to 3 minutes).
  for i in $(seq 1800); do
    [ -e "$file" ] && [ ! -e "$file.part" ] && break
    sleep 0.1
  done
  wait_bar done "the bar after a whole conversion"
  shot
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file") || fail "$case_what: no file, or not one ffprobe reads"
  echo "$length" | awk '{ exit !($1 > 19.9 && $1 < 20.1) }' || fail "$case_what: $length s, expected 20 s"
  [ -e "$file.part" ] && fail "$case_what: a working file is left beside it"
  ok "$case_what: $length s"
  give_keyboard "$tool" 20 20
  xdotool key Escape
  wait_gone "^Stream conversion$" || fail "Escape left the tool open"
done

focus_main
quit
expect_no_crash_report
echo "cancelled conversions passed"
