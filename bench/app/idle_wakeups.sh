#!/bin/sh
# What the program costs while nobody uses it, on one virtual X server with a
# window manager: after its window shows and it has settled, the wake-ups per
# second of all its threads (the kernel's voluntary context switches, from
# /proc/<pid>/task/*/status) and its share of one processor over a fixed span,
#   - the bare Qt window (bench_bare_qt_window), started the same way: the reference;
#   - thornquaile idle (fresh home, the tip of the day closed);
#   - thornquaile with Preferences open (a modal dialog's loop);
#   - thornquaile with a project of 20 menus and 10 tracks open;
#   - the same, maximised, the pointer resting on the menu editor's canvas;
#   - the same after its first menu's motion preview played a second and was
#     stopped, the pointer resting on the window's title (the decoder's idle
#     close falls within the settling time).
# The threads that woke most are named for each case. Goal: under 5 wake-ups
# per second at idle, as the bare Qt window. A thornquaile window that does not
# show ends the bench with status 1, the bare window's with status 2.
# Usage: idle_wakeups.sh <build folder> [turns, 3] [seconds counted, 10] [seconds settled first, 8]
set -eu
build=$(readlink -f "$1")
turns=${2:-3}
span=${3:-10}
settle=${4:-8}
here=$(dirname "$(readlink -f "$0")")
[ -x "$build/bin/thornquaile" ] || { echo "our side failed: no $build/bin/thornquaile" >&2; exit 1; }
[ -x "$build/bin/bench_bare_qt_window" ] || { echo "the reference cannot run: no $build/bin/bench_bare_qt_window" >&2; exit 2; }
. "$here/app_bench_lib.sh"
bench_on_xvfb "$0" "xdotool xwininfo xprop import ffmpeg awk" "$@"
bench_session_enter

# A project of 20 menus and 10 tracks on one short video.
media=$TQ_WORK/media
mkdir -p "$media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=720x576:rate=25:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M \
  -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/one.mpg" ||
  { echo "the reference cannot run: ffmpeg could not make the video" >&2; exit 2; }
many_menus_description "$media/disc.xml"

# Launches a program from a fresh home; sets pid.
launch() {
  home=$(mktemp -d "$TQ_WORK/home-XXXXXX")
  mkdir -p "$home/.config" "$home/.local/share" "$home/run"
  chmod 700 "$home/run"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" \
    "$@" >>"$TQ_WORK/program.log" 2>&1 &
  pid=$!
}

stop_program() {
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# Processor ticks (user and system) of the process so far.
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# Waits settle seconds, then counts span seconds: prints "wake-ups/s percent"
# and keeps the busiest threads' lines in $TQ_WORK/threads.
count() {
  sleep "$settle"
  switches "$1" >"$TQ_WORK/before"
  t0=$(ticks "$1")
  start=$(date +%s%N)
  sleep "$span"
  switches "$1" >"$TQ_WORK/after"
  t1=$(ticks "$1")
  end=$(date +%s%N)
  hz=$(getconf CLK_TCK)
  : >"$TQ_WORK/threads"
  # A thread that began within the span counts from zero; one that ended within it is lost.
  awk -v s="$start" -v e="$end" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v threads="$TQ_WORK/threads" '
    FNR == NR { before[$1] = $2; next }
    { d = $2 - before[$1]; total += d; if (d > 0) printf "%s(%d) ", $3, d > threads }
    END { secs = (e - s) / 1e9; printf "%.2f %.2f\n", total / secs, 100 * (t1 - t0) / hz / secs }' \
    "$TQ_WORK/before" "$TQ_WORK/after"
}

bare_w= bare_p= idle_w= idle_p= modal_w= modal_p= project_w= project_p= canvas_w= canvas_p= preview_w= preview_p=
busiest_idle= busiest_modal= busiest_project= busiest_canvas= busiest_preview=
add() { eval "$1_w=\"\$$1_w $2\"; $1_p=\"\$$1_p $3\""; }
keep_threads() { eval "busiest_$1=\"\$(tr ' ' '\n' <\"\$TQ_WORK/threads\" | sort -t'(' -k2 -rn | head -n 4 | tr '\n' ' ')\""; }

for turn in $(seq "$turns"); do
  # The reference.
  launch "$build/bin/bench_bare_qt_window"
  wait_window "^Bare Qt window$" >/dev/null || { echo "the reference cannot run: no bare Qt window within 60 s (turn $turn)" >&2; exit 2; }
  # shellcheck disable=SC2046
  add bare $(count "$pid")
  stop_program

  # Idle, then with Preferences open.
  launch "$build/bin/thornquaile"
  close_tip
  main=$(wait_window " - Thornquaile$") || fail "no main window (turn $turn)"
  # shellcheck disable=SC2046
  add idle $(count "$pid")
  keep_threads idle
  menu Tools Down Return
  wait_window "^Preferences$" >/dev/null || fail "no Preferences (turn $turn)"
  # shellcheck disable=SC2046
  add modal $(count "$pid")
  keep_threads modal
  stop_program

  # A project open.
  launch "$build/bin/thornquaile" "$media/disc.xml"
  close_tip
  main=$(wait_window "^disc.xml - Thornquaile$") || fail "no main window with the project (turn $turn)"
  # shellcheck disable=SC2046
  add project $(count "$pid")
  keep_threads project
  # The pointer resting on the menu's picture, come there in two moves.
  focus_main
  maximise
  snap_steady "${MW}x$MH+$MX+$MY"
  find_picture
  # shellcheck disable=SC2046
  set -- $(on_menu 500 400)
  xdotool mousemove $(($1 - 20)) "$2"
  sleep 0.1
  xdotool mousemove "$1" "$2"
  # shellcheck disable=SC2046
  add canvas $(count "$pid")
  keep_threads canvas
  # A stopped motion preview: Play, a second's playing, Stop (beside Play).
  pane_areas
  find_header
  play
  xdotool mousemove $((PLAYX + 25)) "$PLAYY" click 1
  xdotool mousemove $((MX + MW / 2)) $((MY - 8))
  # shellcheck disable=SC2046
  add preview $(count "$pid")
  keep_threads preview
  stop_program
done

# min/median/max of a list of numbers, the median of an even count the mean of the middle two.
spread() {
  echo "$@" | tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END {
    m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "min/median/max %.2f / %.2f / %.2f (%d runs)\n", a[1], m, a[NR], NR }'
}
median() { spread "$@" | awk '{ print $4 }'; }
echo "each case settled ${settle} s, then counted ${span} s; wake-ups of all threads per second, processor share in % of one core"
echo "bare Qt window, wake-ups/s:             $(spread $bare_w)"
echo "bare Qt window, processor %:            $(spread $bare_p)"
echo "thornquaile idle, wake-ups/s:           $(spread $idle_w)"
echo "thornquaile idle, processor %:          $(spread $idle_p)"
echo "thornquaile Preferences, wake-ups/s:    $(spread $modal_w)"
echo "thornquaile Preferences, processor %:   $(spread $modal_p)"
echo "thornquaile project open, wake-ups/s:   $(spread $project_w)"
echo "thornquaile project open, processor %:  $(spread $project_p)"
echo "pointer on the canvas, wake-ups/s:      $(spread $canvas_w)"
echo "pointer on the canvas, processor %:     $(spread $canvas_p)"
echo "stopped motion preview, wake-ups/s:     $(spread $preview_w)"
echo "stopped motion preview, processor %:    $(spread $preview_p)"
echo "threads that woke most (last turn), idle: ${busiest_idle:-none}"
echo "  with Preferences: ${busiest_modal:-none}"
echo "  with the project: ${busiest_project:-none}"
echo "  pointer on the menu canvas: ${busiest_canvas:-none}"
echo "  after a stopped preview: ${busiest_preview:-none}"
idle=$(median $idle_w)
verdict=missed
awk -v m="$idle" 'BEGIN { exit !(m < 5) }' && verdict=met
for case in modal project canvas preview; do
  eval "m=\$(median \$${case}_w)"
  awk -v m="$m" 'BEGIN { exit !(m < 5) }' || echo "note: $case case over 5 wake-ups/s: $m"
done
echo "goal: under 5 wake-ups per second at idle, as the bare Qt window ($(median $bare_w)): $idle, $verdict"
echo "goal $verdict"
