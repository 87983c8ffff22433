#!/bin/sh
# How long the window does not answer while another program writes a large
# video over the file a track uses, as a video editor exporting in place
# does. On a virtual X server with a window manager: the program opens a
# project of one track; the track's file is emptied and then written again,
# piece by piece, to <megabytes> MB over <seconds> s, while the pointer moves
# over the window every 100 ms (input, so the program looks for changed
# files at each pause, as it does while the user types). A probe
# (bench_session_ui_probe) pings the main window every 5 ms from outside:
# the gap between two answers is how long a key would have waited.
# Reported: the longest gap while the file is written and after the writing
# ends (until the program has read the file again and settled), and how many
# versions of the file were indexed meanwhile (each has side files of its own). Goal: no gap over
# 500 ms while the file is written.
# Usage: writing_video.sh <build folder configured with -DTQ_BENCH=ON> [megabytes, 1000] [seconds, 20] [program, the build's thornquaile]
set -eu
build=$(readlink -f "$1")
megabytes=${2:-1000}
seconds=${3:-20}
program=$(readlink -f "${4:-$build/bin/thornquaile}")
here=$(dirname "$(readlink -f "$0")")
[ -x "$program" ] || { echo "our side failed: no $program" >&2; exit 1; }
[ -x "$build/bin/bench_session_ui_probe" ] || { echo "the reference cannot run: no $build/bin/bench_session_ui_probe" >&2; exit 2; }
. "$here/app_bench_lib.sh"
bench_on_xvfb "$0" "xdotool xwininfo import ffmpeg awk" "$build" "$megabytes" "$seconds" "$program"
bench_session_enter

# The track's video, and the pieces the large one is written from: a video
# of about 20 MB repeated (a program stream read on over the joins).
media=$TQ_WORK/media
mkdir -p "$media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=720x576:rate=25:duration=18" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=18" -c:v mpeg2video -g 12 -b:v 8M -maxrate 9M \
  -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/piece.mpg" ||
  { echo "the reference cannot run: ffmpeg could not make the video" >&2; exit 2; }
cp "$media/piece.mpg" "$media/film.mpg"
piece=$(stat -c %s "$media/piece.mpg")
pieces=$(( (megabytes * 1048576 + piece - 1) / piece ))
# A menu on a video of its own and the track on the file written.
cp "$media/piece.mpg" "$media/still.mpg"
write_description "$media/disc.xml" still film

home=$TQ_WORK/home
mkdir -p "$home/.config" "$home/.local/share" "$home/run"
chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" \
  "$program" "$media/disc.xml" >>"$TQ_WORK/program.log" 2>&1 &
pid=$!
close_tip
main=$(wait_window "^disc.xml - Thornquaile$") || fail "no main window with the project"
focus_main
"$build/bin/bench_session_ui_probe" "$pid" "$TQ_WORK/probe.txt" &
probe=$!
cache=$home/.local/share/Mirolan/Thornquaile/cache
# The index side files seen so far: each version of a file indexed gets its
# own, named by the file's identity.
side_files() { ls "$cache"/*.vnf 2>/dev/null >>"$TQ_WORK/side.txt" || true; }
move() { xdotool mousemove $((MX + MW / 2 + $1 % 2 * 4)) $((MY + MH / 2)); }
sleep 2
side_files
before=$(sort -u "$TQ_WORK/side.txt" | wc -l)

now() { date +%s%3N; }
begin=$(now)
: >"$media/film.mpg"
step_ms=$((seconds * 1000 / pieces))
i=0
while [ "$i" -lt "$pieces" ]; do
  i=$((i + 1))
  cat "$media/piece.mpg" >>"$media/film.mpg"
  due=$((begin + i * step_ms))
  while [ "$(now)" -lt "$due" ]; do
    move "$(now)"
    side_files
    sleep 0.1
  done
done
written=$(now)
# After the writing: the program reads the file again once it has stayed as
# it is; the span allows for that and for the index.
until=$((written + 5000 + megabytes * 10))
while [ "$(now)" -lt "$until" ]; do
  move "$(now)"
  side_files
  sleep 0.1
done
ended=$(now)
kill "$probe" 2>/dev/null || true
wait "$probe" 2>/dev/null || true
kill -0 "$pid" 2>/dev/null || fail "the program ended"

# The longest gap between answers whose end falls in each span.
gap() {
  awk -v from="$1" -v to="$2" '$1 == "answer" { t = $2; if (last != "" && t > from && t <= to && t - last > worst) worst = t - last; last = t }
    END { printf "%.0f", worst + 0 }' "$TQ_WORK/probe.txt"
}
# The probe's clock is the real-time clock in milliseconds, as date's.
during=$(gap "$begin" "$written")
after=$(gap "$written" "$ended")
writes=$(($(sort -u "$TQ_WORK/side.txt" | wc -l) - before))
answers=$(awk '$1 == "answer"' "$TQ_WORK/probe.txt" | wc -l)
echo "$(stat -c %s "$media/film.mpg" | awk '{ printf "%.0f", $1 / 1048576 }') MB written over $(( (written - begin) / 1000 )) s in $pieces pieces; $answers answers to the probe's pings"
echo "longest gap while the file is written (ms): min/median/max $during / $during / $during (1 run)"
echo "longest gap after the writing, until settled (ms): min/median/max $after / $after / $after (1 run)"
echo "versions of the video indexed (index side files written) during and after the writing: $writes"
if [ "$during" -le 500 ]; then
  echo "goal: no gap over 500 ms while the file is written: $during ms, met"
  echo "goal met"
else
  echo "goal: no gap over 500 ms while the file is written: $during ms, missed"
  echo "goal missed"
fi
