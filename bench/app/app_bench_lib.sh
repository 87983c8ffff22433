# Shared by the scripts that time the real program on a virtual X server.
# Sourced after the script has set `here` to its own folder.

# Outside the X server: fails with status 2 unless every tool of the list $2
# is on PATH, then runs the script $1 again on a virtual X server of its own
# (1280x1024) with the arguments after $2 and ends with its status. Inside
# (TQ_BENCH_INNER set) it returns at once.
bench_on_xvfb() {
  [ "${TQ_BENCH_INNER:-}" = 1 ] && return 0
  script=$1
  tools=$2
  shift 2
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || { echo "the reference cannot run: $tool is not on PATH (install it: scripts/setup)" >&2; exit 2; }
  done
  TQ_BENCH_INNER=1 QT_QPA_PLATFORM=xcb sh "$here/../../tests/fixtures/xvfb_run.sh" -s "-screen 0 1280x1024x24" \
    sh "$script" "$@"
  exit $?
}

# Inside: the screen sessions' helpers (windows by name, menus, the tip, the
# keyboard), a work folder in TQ_WORK (also `work` and `out`; `shot` the
# screenshot) removed at the end with the program ($pid) and the window
# manager ($wm) stopped, and the window manager started.
bench_session_enter() {
  . "$here/../../tests/session/session_lib.sh"
  TQ_WORK=$(mktemp -d)
  work=$TQ_WORK
  out=$TQ_WORK
  shot=$TQ_WORK/screen.png
  pid=
  wm=
  trap bench_session_cleanup EXIT
  start_window_manager
}

bench_session_cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$TQ_WORK"
}
