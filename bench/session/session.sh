#!/bin/sh
# What a user feels of the whole program, in one run:
#  (a) start-up to the first painted main window against tamberlin's start-up
#      to its first paint (bench/app/startup_paint.sh); goal within 2x;
#  (b) the user-interface thread stays live during a build: the walkthrough
#      (tests/session/walkthrough.sh) runs the real program while a probe
#      pings its main window every 5 ms from outside (the window manager's
#      ping, answered by the toolkit on the user-interface thread); the longest
#      gap between answers during the build step; goal no gap over 50 ms. The
#      probe's own messages through the X server show the server's gaps beside
#      it (the session's screenshots hold the server up);
#  (c) the program's peak resident memory through the whole walkthrough (both
#      of its starts) against bench_create_build_memory's build alone; goal
#      within 2x.
# Usage: session.sh <build folder configured with -DTQ_BENCH=ON> [start-up runs, 5] [build-alone gigabytes, 1]
set -eu
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "$1")
runs=${2:-5}
gigabytes=${3:-1}
for program in thornquaile tamberlin bench_session_ui_probe bench_create_build_memory; do
  [ -x "$build/bin/$program" ] || { echo "missing $build/bin/$program (configure with -DTQ_BENCH=ON and build)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load at the start: $(load)"

# (a)
sh "$here/../app/startup_paint.sh" "$build" "$runs" | tee "$work/startup.txt"

# (b) and (c): the program started through a stand-in that leaves the probe
# running beside it (detached, so the program never reaps it) and then
# becomes the program, keeping the process id the session waits on.
cat >"$work/thornquaile" <<EOF
#!/bin/sh
( "$build/bin/bench_session_ui_probe" \$\$ "$work/probe.\$\$" & )
exec "$build/bin/thornquaile" "\$@"
EOF
chmod +x "$work/thornquaile"
checkers=
for tool in varnel_ifo_checker:TQ_IFO_CHECKER dvd_nav_replay:TQ_NAV_REPLAY menu_rects_reader:TQ_MENU_READER; do
  file=$(find "$build" -name "${tool%%:*}" -type f -perm -u+x 2>/dev/null | head -n 1)
  [ -n "$file" ] && checkers="$checkers ${tool##*:}=$file"
done
# Each line of the session's output with the time it came (milliseconds).
env $checkers sh "$here/../../tests/session/walkthrough.sh" "$work/thornquaile" "$work/shots" 2>&1 |
  while IFS= read -r line; do echo "$(date +%s%3N) $line"; done >"$work/session.txt"
status=0
grep -q 'walkthrough passed' "$work/session.txt" || {
  status=1
  sed 's/^[0-9]* //' "$work/session.txt" | tail -20
  echo "the walkthrough did not pass: (b) and (c) cover only its steps up to the failure"
}
echo "load after the session: $(load)"

# (c)'s reference: the build alone, in a child process.
"$build/bin/bench_create_build_memory" "$work/build-memory" "$gigabytes" 1 >"$work/memory.txt" 2>&1 || true
echo "load after the build alone: $(load)"

# Per step (the step in which a gap ends): the longest gap between the
# program's answers, the longest part of a gap not spent waiting for the X
# server (the server's own gaps over 10 ms taken out), the server's longest
# gap, and the latest answer. Each start of the program has its probe file,
# numbered here so that no gap spans two starts.
i=0
for file in "$work"/probe.*; do
  i=$((i + 1))
  sed "s/^/$i /" "$file"
done | sort -k3,3n >"$work/probe.txt"
grep '^[0-9]* == step ' "$work/session.txt" | sed 's/^\([0-9]*\) == step \([0-9]*\): /\1 \2 /' >"$work/steps.txt"
awk '
  FNR == NR { start[NR] = $1; no[NR] = $2; $1 = ""; $2 = ""; sub(/^  /, ""); sub(/ \([0-9:]*\)$/, ""); name[NR] = $0; n = NR; next }
  $2 == "server" {
    if (lastServer[$1] != "" && $3 - lastServer[$1] > 10) { ++g; from[g] = lastServer[$1]; to[g] = $3 }
    lastServer[$1] = $3
  }
  $2 == "answer" { ++a; run[a] = $1; at[a] = $3; late[a] = $4 }
  function step(t,   i, s) { s = 0; for (i = 1; i <= n; i++) if (t >= start[i]) s = i; return s }
  END {
    k = 1
    for (j = 1; j <= a; j++) {
      s = step(at[j])
      if (s == 0) continue
      if (late[j] > latest[s]) latest[s] = late[j]
      if (j == 1 || run[j - 1] != run[j]) continue
      t0 = at[j - 1]; t1 = at[j]; gap = t1 - t0
      while (k <= g && to[k] <= t0) k++
      waited = 0
      for (m = k; m <= g && from[m] < t1; m++) waited += (to[m] < t1 ? to[m] : t1) - (from[m] > t0 ? from[m] : t0)
      if (gap > worst[s]) worst[s] = gap
      if (gap - waited > own[s]) own[s] = gap - waited
      if (gap - waited > 50) over[s]++
    }
    for (m = 1; m <= g; m++) { s = step(to[m]); if (to[m] - from[m] > server[s]) server[s] = to[m] - from[m] }
    for (i = 1; i <= n; i++)
      printf "  step %2d %-14s longest gap %7.1f ms, not waiting for the server %7.1f ms (over 50 ms: %3d), server %7.1f ms, latest answer %7.1f ms\n",
        no[i], name[i], worst[i], own[i], over[i], server[i], latest[i]
    for (i = 1; i <= n; i++) if (name[i] == "build")
      printf "(b) during the build: longest gap between the user-interface thread'"'"'s answers %.1f ms, of it not waiting for the X server %.1f ms (goal: no gap over 50 ms; %d over); the server'"'"'s own longest gap %.1f ms\n",
        worst[i], own[i], over[i], server[i]
  }' "$work/steps.txt" "$work/probe.txt" >"$work/gaps.txt"
echo "user-interface thread, pinged every 5 ms, per walkthrough step:"
cat "$work/gaps.txt"

peak=$(awk '$2 == "peak" && $3 > m { m = $3 } END { print m + 0 }' "$work/probe.txt")
alone=$(sed -n 's/^our build peak (MB) *min\/median\/max [0-9.]* \/ [0-9.]* \/ \([0-9.]*\) MB.*/\1/p' "$work/memory.txt")
if [ -n "$alone" ]; then
  echo "$peak $alone $gigabytes" | awk '{ printf "(c) peak resident memory through the session: %.1f MB; the build alone (bench_create_build_memory, %s GB): %.1f MB; ratio %.2f (goal within 2x)\n", $1 / 1024, $3, $2, $1 / 1024 / $2 }'
else
  echo "(c) peak resident memory through the session: $(echo "$peak" | awk '{ printf "%.1f", $1 / 1024 }') MB; the build alone failed:"
  cat "$work/memory.txt"
fi
ratio=$(sed -n 's/^ratio thornquaile \/ tamberlin: *min\/median\/max [0-9.]* \/ \([0-9.]*\) .*/\1/p' "$work/startup.txt")
if [ -n "$ratio" ]; then
  echo "(a) start-up to the first painted main window against tamberlin's: median ratio $ratio (goal within 2x)"
else
  echo "(a) start-up to the first painted main window: not measured (see above)"
fi
# The last line: every goal met, or not (a part that did not run misses its goal).
own=$(sed -n 's/^(b) during the build: .* of it not waiting for the X server \([0-9.]*\) ms.*/\1/p' "$work/gaps.txt")
memory=$(echo "$peak ${alone:-0}" | awk '$2 > 0 { printf "%.3f", $1 / 1024 / $2 }')
if [ -n "$ratio" ] && [ -n "$own" ] && [ -n "$memory" ] &&
   awk -v a="$ratio" -v b="$own" -v c="$memory" 'BEGIN { exit !(a <= 2 && b <= 50 && c <= 2) }'; then
  echo "goal met"
else
  echo "goal missed"
fi
exit $status
