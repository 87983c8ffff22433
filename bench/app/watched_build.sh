#!/bin/sh
# A film's first build with its window showing against the same build with
# the window minimised, on a virtual X server with a window manager. The
# film is a PAL program stream (MPEG-2 at 5 Mb/s, AC-3 5.1 at 448 kb/s) in a
# project of one track with a still menu. In each run the program starts
# from a fresh home (so nothing of the film is cached), opens the project,
# and F7 builds it; the time is from F7 until the disc's files are written.
# The second build has its window minimised right after F7. For the record,
# dvdauthor makes the title set from the same file (VIDEO_FORMAT=PAL).
# Prints min/median/max of each time and of the ratio showing / minimised.
# Goal: the window showing costs at most 1.2 times the minimised time (the
# median), measured on a 20-minute film.
# Usage: watched_build.sh <build folder> [film seconds, 1200] [runs, 1] [program, the build's thornquaile]
# TQ_BENCH_MEDIA names a folder to keep the film in between runs of the bench.
set -eu
build=$(readlink -f "$1")
seconds=${2:-1200}
runs=${3:-1}
program=$(readlink -f "${4:-$build/bin/thornquaile}")
here=$(dirname "$(readlink -f "$0")")
[ -x "$program" ] || { echo "our side failed: no $program" >&2; exit 1; }
. "$here/app_bench_lib.sh"
bench_on_xvfb "$0" "xdotool xwininfo xprop import ffmpeg dvdauthor awk" "$build" "$seconds" "$runs" "$program"
bench_session_enter

# The film: a minute encoded once and repeated (copied, its time stamps run
# on) up to the length asked; a shorter film is encoded whole.
media=${TQ_BENCH_MEDIA:-$TQ_WORK/media}
mkdir -p "$media"
film=$media/film-$seconds.mpg
encode() {
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=720x576:rate=25:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" -c:v mpeg2video -g 12 -b:v 5M -minrate 5M \
    -maxrate 5M -bufsize 1835k -aspect 4:3 -ac 6 -c:a ac3 -b:a 448k -f dvd "$1"
}
if [ ! -s "$film" ]; then
  if [ "$seconds" -le 60 ]; then
    encode "$film.part" "$seconds"
  else
    encode "$media/minute.mpg" 60 &&
      ffmpeg -nostdin -loglevel quiet -y -stream_loop $(((seconds + 59) / 60 - 1)) -i "$media/minute.mpg" \
        -t "$seconds" -c copy -f dvd "$film.part"
  fi || { echo "the reference cannot run: ffmpeg could not make the film" >&2; exit 2; }
  mv "$film.part" "$film"
fi
project=$TQ_WORK/project
mkdir -p "$project"
ln -s "$film" "$project/film.mpg"
make_pal_video "$project/still.mpg" 1 || { echo "the reference cannot run: ffmpeg could not make the menu's picture" >&2; exit 2; }
cat >"$project/disc.xml" <<XML
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus><menu><name>Main</name><bkgnd size="720,576">still.mpg</bkgnd><buttons>
    <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
  </buttons></menu></menus>
  <tracks>
    <track><name>Film</name><video>film.mpg</video><audio>film.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML

now() { date +%s%3N; }
# Milliseconds from F7 until the disc is written, in a fresh home, into
# elapsed; $1 "shown" or "minimised".
build_once() {
  home=$TQ_WORK/home
  rm -rf "$home"
  mkdir -p "$home/.config" "$home/.local/share" "$home/run"
  chmod 700 "$home/run"
  disc=$home/Documents/Thornquaile/disc/VIDEO_TS
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" \
    "$program" "$project/disc.xml" >>"$TQ_WORK/program.log" 2>&1 &
  pid=$!
  close_tip
  main=$(wait_window "^disc.xml - Thornquaile$") || fail "our side failed: no main window with the project"
  # The project is open once its window is the program's only one for a second.
  calm=0
  for i in $(seq 600); do
    if [ "$(shown_windows | wc -l)" = 1 ]; then calm=$((calm + 1)); else calm=0; fi
    [ "$calm" -ge 10 ] && break
    sleep 0.1
  done
  focus_main
  begin=$(now)
  xdotool key F7
  [ "$1" = minimised ] && xdotool windowminimize "$main"
  ended=
  limit=$((begin + 300000 + seconds * 1000))
  while [ "$(now)" -lt "$limit" ]; do
    if [ -s "$disc/VIDEO_TS.IFO" ] && [ -s "$disc/VTS_01_0.IFO" ] && [ -s "$disc/VTS_01_1.VOB" ]; then
      ended=$(now)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  [ -n "$ended" ] || fail "our side failed: the build with the window $1 wrote no disc"
  # The title holds the whole film: its VOBs are about the film's size.
  held=$(stat -c %s "$disc"/VTS_01_*.VOB | awk '{ s += $1 } END { print s + 0 }')
  [ "$held" -ge $(($(stat -L -c %s "$film") * 9 / 10)) ] ||
    fail "our side failed: the title the build with the window $1 wrote holds $held bytes of a $(stat -L -c %s "$film")-byte film"
  elapsed=$((ended - begin))
}
# Milliseconds dvdauthor takes to make the title set from the film.
dvdauthor_once() {
  rm -rf "$TQ_WORK/reference"
  begin=$(now)
  VIDEO_FORMAT=PAL dvdauthor -o "$TQ_WORK/reference" -t "$film" >"$TQ_WORK/dvdauthor.log" 2>&1 ||
    { echo "the reference cannot run: dvdauthor failed (see its output below)" >&2; tail -n 5 "$TQ_WORK/dvdauthor.log" >&2; exit 2; }
  echo $(($(now) - begin))
}

shown_list=
minimised_list=
ratio_list=
reference_list=
for i in $(seq "$runs"); do
  build_once shown
  shown=$elapsed
  build_once minimised
  minimised=$elapsed
  reference=$(dvdauthor_once)
  shown_list="$shown_list $shown"
  minimised_list="$minimised_list $minimised"
  ratio_list="$ratio_list $(awk -v a="$shown" -v b="$minimised" 'BEGIN { printf "%.2f", a / b }')"
  reference_list="$reference_list $reference"
done
# min / median / max of a list of numbers, the median of an even count the mean of the middle two.
spread() {
  echo "$1" | tr ' ' '\n' | grep . | sort -n | awk -v f="$2" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " / " f " / " f, v[1], m, v[NR] }'
}
median() { spread "$1" %.2f | awk -F' / ' '{ print $2 }'; }
echo "film: $seconds s, $(stat -L -c %s "$film" | awk '{ printf "%.0f", $1 / 1048576 }') MB (MPEG-2 5 Mb/s, AC-3 5.1 448 kb/s), one track, a still menu"
echo "first build, window showing (ms): min/median/max $(spread "$shown_list" %.0f) ($runs runs)"
echo "first build, window minimised (ms): min/median/max $(spread "$minimised_list" %.0f) ($runs runs)"
echo "showing / minimised: min/median/max $(spread "$ratio_list" %.2f) ($runs runs)"
echo "dvdauthor, the title set from the same file (ms): min/median/max $(spread "$reference_list" %.0f) ($runs runs)"
echo "first build (window showing) / dvdauthor: $(awk -v a="$(median "$shown_list")" -v b="$(median "$reference_list")" 'BEGIN { printf "%.1f", a / b }')"
ratio=$(median "$ratio_list")
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }'; then
  echo "goal: the window showing costs at most 1.2 times the minimised time: $ratio, met"
  echo "goal met"
else
  echo "goal: the window showing costs at most 1.2 times the minimised time: $ratio, missed"
  echo "goal missed"
fi
