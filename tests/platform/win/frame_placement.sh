#!/bin/sh
# Runs the frame placement check on a virtual X server of its own with a
# window manager (openbox), which frames the check's windows.
# Usage: frame_placement.sh <tq_win_frame_placement_check>
set -eu
if [ "${1:-}" = inside ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap 'kill $wm 2>/dev/null || true' EXIT
  . "$(dirname "$0")/../../session/session_lib.sh"
  wait_window_manager
  QT_QPA_PLATFORM=xcb "$2"
  exit $?
fi
command -v openbox >/dev/null 2>&1 || { echo "openbox is missing (scripts/setup installs it)"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run"
chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run \
  sh "$(dirname "$0")/../../fixtures/xvfb_run.sh" -s "-screen 0 1280x1024x24" sh "$0" inside "$1"
