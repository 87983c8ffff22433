#!/bin/sh
# Start-up to the first painted window, thornquaile against tamberlin, in one
# run on one virtual X server: each program is started RUNS times from a fresh
# home (thornquaile without the tip), timed until its window is mapped and a
# screenshot shows it; prints the medians and their ratio.
# Usage: startup_paint.sh <build folder> [runs]
set -eu
build=$(readlink -f "$1")
runs=${2:-5}
if [ "${TQ_BENCH_INNER:-}" != 1 ]; then
  TQ_BENCH_INNER=1 QT_QPA_PLATFORM=xcb sh "$(dirname "$0")/../../tests/fixtures/xvfb_run.sh" -s "-screen 0 1280x1024x24" sh "$0" "$@"
  exit $?
fi
now() { date +%s.%N; }
# Milliseconds from the start of the program until a window of its process
# is visible and has been drawn (the root's picture is no longer all black there).
measure() {
  work=$(mktemp -d)
  mkdir -p "$work/home/.config" "$work/run"
  chmod 700 "$work/run"
  start=$(now)
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_RUNTIME_DIR="$work/run" "$@" >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 2000); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      eval "$(xdotool getwindowgeometry --shell "$id")"
      colour=$(import -window root -crop 1x1+$((X + WIDTH / 2))+$((Y + 5)) txt:- 2>/dev/null | tail -n 1)
      case "$colour" in *"#000000"*) ;; *) break ;; esac
    fi
    sleep 0.01
  done
  end=$(now)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$work"
  echo "$start $end" | awk '{ printf "%d\n", ($2 - $1) * 1000 }'
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
t_list=""
m_list=""
for i in $(seq "$runs"); do
  t_list="$t_list $(measure "$build/bin/thornquaile")"
  m_list="$m_list $(measure "$build/bin/tamberlin")"
done
t=$(echo $t_list | tr ' ' '\n' | median)
m=$(echo $m_list | tr ' ' '\n' | median)
echo "thornquaile ms: $t_list (median $t)"
echo "tamberlin ms:   $m_list (median $m)"
echo "$t $m" | awk '{ printf "ratio thornquaile / tamberlin: %.2f\n", $1 / $2 }'
