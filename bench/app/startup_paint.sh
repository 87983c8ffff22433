#!/bin/sh
# Start-up to the first painted window, thornquaile against tamberlin, in one
# run on one virtual X server: in each turn each program is started from a
# fresh home (thornquaile without the tip) and timed until its window is
# mapped and a screenshot shows it drawn. Prints min/median/max of each and
# of the ratio of each turn. Goal: thornquaile / tamberlin at most 2 in the
# median. A program whose window does not appear within 30 s gives no figure:
# thornquaile's ends the bench with status 1, tamberlin's (the reference)
# with status 2.
# Usage: startup_paint.sh <build folder> [turns, default 5]
set -eu
build=$(readlink -f "$1")
runs=${2:-5}
if [ "${TQ_BENCH_INNER:-}" != 1 ]; then
  for tool in xdotool import awk; do
    command -v "$tool" >/dev/null 2>&1 || { echo "the reference cannot run: $tool is not on PATH (install it: scripts/setup)" >&2; exit 2; }
  done
  TQ_BENCH_INNER=1 QT_QPA_PLATFORM=xcb sh "$(dirname "$0")/../../tests/fixtures/xvfb_run.sh" -s "-screen 0 1280x1024x24" sh "$0" "$@"
  exit $?
fi
now() { date +%s%N; }
# Milliseconds from the start of the program until a window of its process
# is visible and has been drawn (the root's picture is no longer all black
# there); "none" when that did not happen within 30 seconds.
measure() {
  work=$(mktemp -d)
  mkdir -p "$work/home/.config" "$work/run"
  chmod 700 "$work/run"
  start=$(now)
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_RUNTIME_DIR="$work/run" "$@" >/dev/null 2>&1 &
  pid=$!
  deadline=$((start + 30000000000))
  end=
  while [ "$(now)" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      eval "$(xdotool getwindowgeometry --shell "$id")"
      colour=$(import -window root -crop 1x1+$((X + WIDTH / 2))+$((Y + 5)) txt:- 2>/dev/null | tail -n 1)
      case "$colour" in *"#000000"*) ;; *) end=$(now); break ;; esac
    fi
    sleep 0.01
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$work"
  if [ -n "$end" ]; then echo $(((end - start) / 1000000)); else echo none; fi
}
t_list=""
m_list=""
for i in $(seq "$runs"); do
  t=$(measure "$build/bin/thornquaile")
  [ "$t" != none ] || { echo "our side failed: no thornquaile window was drawn within 30 s (turn $i)" >&2; exit 1; }
  m=$(measure "$build/bin/tamberlin")
  [ "$m" != none ] || { echo "the reference cannot run: no tamberlin window was drawn within 30 s (turn $i)" >&2; exit 2; }
  t_list="$t_list $t"
  m_list="$m_list $m"
done
# min/median/max of a list of numbers, the median of an even count the mean of the middle two.
spread() {
  echo "$@" | tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END {
    m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "min/median/max %.2f / %.2f / %.2f (%d runs)\n", a[1], m, a[NR], NR }'
}
ratios=$(echo "$t_list" "|" "$m_list" | awk '{ n = 0; for (i = 1; $i != "|"; i++) n++; for (i = 1; i <= n; i++) printf "%s ", $i / $(i + n + 1) }')
echo "thornquaile ms:                 $(spread $t_list)"
echo "tamberlin ms:                   $(spread $m_list)"
echo "ratio thornquaile / tamberlin:  $(spread $ratios)"
median=$(spread $ratios | awk '{ print $4 }')
if awk -v m="$median" 'BEGIN { exit !(m <= 2) }'; then verdict=met; else verdict=missed; fi
echo "goal: thornquaile / tamberlin, median at most 2: $median, $verdict"
echo "goal $verdict"
