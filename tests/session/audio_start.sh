#!/bin/sh
# The track editor draws a track's sound where the disc plays it: a
# recording whose sound starts 1 s after its picture (as capture cards and
# recorders make them) shows its audio row's item from 1 s on, where the
# video row's item starts at 0: a click on the time scale at the item's
# left edge puts the cursor at 00:00:01:00. (On the old code both rows were
# drawn from 0.)
# Usage: audio_start.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
# Four seconds of picture; three of sound, starting 1 s after it. Frames pass
# as they come, so the picture is not padded to the sound's start.
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=4 -itsoffset 1 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 \
  -vsync passthrough -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k \
  -f vob "$media/late.mpg" || fail "ffmpeg could not make the video"
write_description "$media/disc.xml" late

# The time display's reading as HH:MM:SS:FF, or nothing (only the digits
# count, so a letter O read for a nought does not).
time_shown() {
  read_text "$TX" "$TY" "$TW" "$TH" | tr 'oO' '00' | tr -cd '0-9' |
    sed -n 's/^\([0-9][0-9]\)\([0-9][0-9]\)\([0-9][0-9]\)\([0-9][0-9]\)$/\1:\2:\3:\4/p'
}

step 1 "the rows"
start "$media/disc.xml"
close_tip
focus_main
show_tab Track editor
wait_time_display 50
# shellcheck disable=SC2086
set -- $at
TX=$(($1 - 8))
TY=$(($2 - 4))
TW=$(($3 + 16))
TH=$(($4 + 8))
top=$(($2 - 10))
rows=$(timeline_rows $((TX + 4)) "$top" $((MY + MH - 20))) || fail "the track editor shows no rows"
video=$(echo "$rows" | sed -n 1p)
audio=$(echo "$rows" | sed -n 2p)
[ -n "$audio" ] || fail "no audio row below the video row at y $video"
left=$(heads_end "$TX" "$video")
[ -n "$left" ] || fail "no end of the rows' heads at y $video"
shot
# Each item's left edge: the first pixel along its row right of the heads'
# black line that is not the grey of a row's empty part.
edge() {
  convert "$shot" -crop "$((MX + MW - left - 20))x1+$((left + 1))+$1" +repage txt:- | awk -v x0=$((left + 1)) '
    NR > 1 && substr($3, 1, 7) != "#AAAAAA" { split($1, at, "[,:]"); print x0 + at[1]; exit }'
}
V=$(edge "$video")
A=$(edge "$audio")
echo "bars from x $left; the video item's edge at x ${V:-none}, the audio item's at x ${A:-none}"
[ -n "$V" ] && [ "$V" -le $((left + 2)) ] || fail "the video item does not start at the track's start (x ${V:-none}, bars from $left)"
[ -n "$A" ] || fail "no audio item on its row at y $audio"

step 2 "the sound's start on the scale"
lower=$(timeline_scale $((TX + 4)) "$top" $((MY + MH - 20)) 3) || fail "the track editor shows no scale"
before=$(time_shown)
xdotool mousemove $((A + 1)) "$lower" click 1
now=
for try in $(seq 40); do
  snap
  now=$(time_shown)
  [ -n "$now" ] && [ "$now" != "$before" ] && break
  sleep 0.3
done
shot
case $now in
  00:00:00:24 | 00:00:01:00 | 00:00:01:01) ok "the audio item starts at $now" ;;
  *) fail "the audio item starts at x $A, where the scale reads \"$now\", not 00:00:01:00" ;;
esac

close_program
expect_no_crash_report
echo "audio start passed"
