#!/bin/sh
# The preferences and the stream conversion tool in the real program on a
# virtual X server, opened from the Tools menu with xdotool: the tab strip and
# the page body, the progress bar during a conversion, and Escape in the
# middle of a job closing the tool while the program stays up.
# Usage: prefs_session.sh <thornquaile> <output folder>
set -eu
program=$(readlink -f "$1")
mkdir -p "$2"
out=$(readlink -f "$2")
. "$(dirname "$0")/../../session/session_lib.sh"
run_inside_xvfb "$@"

work=$TQ_WORK
shot="$out/prefs.png"
pid=
snap_pause=0.3
# The Tools menu (its place on the menu bar) and the item reached with Down.
tools_menu() {
  click_popup $((MX + 238)) $((MY + 13))
  xdotool key --delay 120 "$@"
}
# Types into the field at x y of the dialog whose origin is DX DY.
type_at() {
  xdotool mousemove $((DX + $1)) $((DY + $2)) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 10 "$3"
}

# A video-CD file long enough to watch its conversion: 40000 full sectors.
python3 - "$work/long.dat" <<'PY'
import struct, sys
sector = bytes(24) + bytes((i * 7 + 1) % 251 + 1 for i in range(2324)) + bytes(4)
count = 40000
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 4 + 24 + 8 + count * 2352) + b"CDXA")
    f.write(b"fmt " + struct.pack("<I", 16) + bytes(16))
    f.write(b"data" + struct.pack("<I", count * 2352))
    f.write(sector * count)
PY

start_past_tip

# 1. Tools > Preferences: five tabs over the general page.
tools_menu Down Return
prefs=$(wait_window "^Preferences$") || fail "no preferences"
eval "$(xdotool getwindowgeometry --shell "$prefs")"
DX=$X
DY=$Y
[ "$WIDTH" -ge 530 ] && [ "$HEIGHT" -ge 410 ] || fail "preferences are ${WIDTH}x$HEIGHT"
snap
cp "$shot" "$out/preferences.png"
expect_pixel $((DX + 30)) $((DY + 120)) "246,246,246" "preferences page body"
# Cancel (the text style bars keep Escape for themselves).
xdotool mousemove $((DX + 497)) $((DY + 400)) click 1
wait_gone "^Preferences$" || fail "Cancel left the preferences open"


# 2. Tools > Stream conversion: a video-CD file converted, Escape in the middle.
tools_menu Down Down Down Return
tool=$(wait_window "^Stream conversion$") || fail "no conversion tool"
eval "$(xdotool getwindowgeometry --shell "$tool")"
DX=$X
DY=$Y
snap
expect_pixel $((DX + 30)) $((DY + 120)) "246,246,246" "conversion page body"
convert "$shot" -crop "190x20+$((DX + 12))+$((DY + 390))" "$work/bar-idle.png"
type_at 250 157 "$work/long.dat"
type_at 250 239 "$work/long.mpg"
xdotool mousemove $((DX + 407)) $((DY + 400)) click 1
for i in $(seq 100); do
  [ -s "$work/long.mpg" ] && break
  sleep 0.1
done
[ -s "$work/long.mpg" ] || fail "the conversion did not start"
snap
cp "$shot" "$out/converting.png"
convert "$shot" -crop "190x20+$((DX + 12))+$((DY + 390))" "$work/bar-busy.png"
changed=$(compare -metric AE "$work/bar-idle.png" "$work/bar-busy.png" null: 2>&1 || true)
[ "${changed%% *}" -gt 20 ] 2>/dev/null || fail "the progress bar shows nothing during the conversion ($changed)"
echo "ok: the progress bar shows the conversion ($changed pixels)"
xdotool mousemove $((DX + 300)) $((DY + 400))
sleep 0.1
xdotool key Escape
wait_gone "^Stream conversion$" || fail "Escape during the job left the tool open"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the tool"
size=$(stat -c %s "$work/long.mpg")
[ "$size" -lt $((40000 * 2324)) ] || echo "note: the job had ended before Escape"
echo "ok: closed during the job with $size bytes written"

xdotool mousemove $((MX + 400)) $((MY + 300))
click_popup $((MX + 18)) $((MY + 13))
xdotool key --delay 120 Up Return
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "the program ended with $code"
echo "prefs session: all checks passed"
