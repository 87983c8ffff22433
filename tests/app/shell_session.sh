#!/bin/sh
# A session with the real program on a virtual X server, driven with xdotool:
# the first start's tip, the main window's bars, panes and status bar, a
# project opened from a description, saved under a typed name, reopened from
# the recent list after a restart, the layout kept by a regular close (and
# not by a kill), and Reset layout.
# Usage: shell_session.sh <thornquaile> <output folder>
set -eu
program=$(readlink -f "$1")
out=$(readlink -f "$2")
mkdir -p "$out"
if [ "${TQ_SESSION_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/run" "$work/projects"
  chmod 700 "$work/run"
  TQ_SESSION_INNER=1 TQ_WORK="$work" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$1" "$2"
  exit $?
fi

work=$TQ_WORK
shot="$out/session.png"
fail() { echo "FAIL: $*"; exit 1; }
# Waits (up to 60 s) for a window whose name matches; prints its id.
wait_window() {
  for i in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for i in $(seq 600); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
snap() { sleep 0.5; import -window root "$shot"; }
pixel() { convert "$shot" -format "%[pixel:p{$1,$2}]" info: | sed 's/^s\?rgba\?(\(.*\))$/\1/;s/^gray(\(.*\))$/\1,\1,\1/'; }
expect_pixel() {
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: pixel ($1,$2) is $got, expected $3"
  echo "ok: $4 ($got)"
}
geometry() { xdotool getwindowgeometry --shell "$1"; }
start() { "$program" "$@" >"$work/out.log" 2>&1 & pid=$!; }
close_main() {
  xdotool key --window "$1" alt+F4 >/dev/null 2>&1 || true
  wait "$pid" || true
}

# First start: the tip of the day, with its grey strip.
start
tip=$(wait_window "Tip of the day") || fail "no tip of the day at the first start"
snap
eval "$(geometry "$tip")"
expect_pixel $((X + 20)) $((Y + 120)) "132,130,132" "tip strip"
xdotool key --window "$tip" Escape
wait_gone "Tip of the day" || fail "the tip did not close"

main=$(wait_window "Thornquaile") || fail "no main window"
snap
eval "$(geometry "$main")"
echo "main window at $X,$Y size ${WIDTH}x$HEIGHT"
cp "$shot" "$out/main-window.png"
