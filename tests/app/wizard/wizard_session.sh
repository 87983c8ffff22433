#!/bin/sh
# The project wizard in the real program on a virtual X server, driven with
# xdotool: opened from the Project menu, three generated MPEG files added
# through the file dialog, each page looked at (whole at the wizard's size),
# "finish and build": the wizard closes, the build writes a disc that lsdvd
# reads with a title per file. Undo gives the empty project back, Redo the
# wizard's; closing asks to save.
# Usage: wizard_session.sh <thornquaile> <output folder> <varnel_ifo_checker> <dvd_nav_replay>
set -eu
program=$(readlink -f "$1")
mkdir -p "$2"
out=$(readlink -f "$2")
ifo_checker=$(readlink -f "$3")
nav_replay=$(readlink -f "$4")
. "$(dirname "$0")/../../session/session_lib.sh"
run_inside_xvfb "$@"
work=$TQ_WORK
pid=
mkdir -p "$work/media"
shot="$out/wizard.png"
# Three seconds of disc-ready PAL video with MPEG audio, three times.
for name in first second third; do
  ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:v mpeg2video -g 12 -bf 2 -b:v 4M \
    -maxrate 9.8M -bufsize 1835k -c:a mp2 -b:a 128k -ac 2 -f vob "$work/media/$name.mpg" ||
    fail "ffmpeg could not make $name.mpg"
done

start_past_tip

wizard_open
[ "$WIDTH" -ge 680 ] && [ "$HEIGHT" -ge 470 ] || fail "the wizard is ${WIDTH}x$HEIGHT"
page() {
  wizard_page "$1"
  snap
  cp "$shot" "$out/page$1.png"
}

page 0
expect_pixel $((WX + 400)) $((WY + 350)) "246,246,246" "start page body"
expect_pixel $((WX + 130)) $((WY + 31)) "255,238,194" "start entry highlighted"

# Tracks: Add, the media folder, the three files.
wizard_add "$work/media" first.mpg second.mpg third.mpg
snap
cp "$shot" "$out/page1.png"
# The thumbnail of the last file: the test picture's colours, not the empty view.
# The files load in the background: the screenshot is taken again for up to about 30 s.
for try in $(seq 60); do
  thumb=$(pixel $((WX + 240)) $((WY + 395)))
  [ "$thumb" != "246,246,246" ] && [ "$thumb" != "255,255,255" ] && break
  snap
done
[ "$thumb" != "246,246,246" ] && [ "$thumb" != "255,255,255" ] || fail "no thumbnail ($thumb)"
echo "ok: thumbnail shown ($thumb)"
# Two chapter marks for every file (a small disc), both menu pages of still buttons.
wizard_chapters_to_all 2
wizard_still_menus
snap
cp "$shot" "$out/page3.png"
page 4
# Finish and build, then Finish.
xdotool mousemove $((WX + 204)) $((WY + 88)) click 1
sleep 0.3
snap
cp "$shot" "$out/page4.png"
wizard_next
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
echo "ok: the wizard closed"

# The build's end: a disc in the output folder.
ifo=
for i in $(seq 1800); do
  ifo=$(find "$work/home" -name VIDEO_TS.IFO -path "*VIDEO_TS*" 2>/dev/null | head -n 1)
  [ -n "$ifo" ] && break
  sleep 0.2
done
[ -n "$ifo" ] || fail "no disc was written"
sleep 2
snap
cp "$shot" "$out/built.png"
disc=$(dirname "$(dirname "$ifo")")
titles=$(lsdvd "$disc" 2>/dev/null | grep -c '^Title:' || true)
echo "ok: the disc at $disc has $titles titles"
[ "$titles" -ge 3 ] || fail "lsdvd reads $titles titles"
"$ifo_checker" "$disc" >"$out/ifo-checker.txt" 2>&1 || fail "the disc's IFO files: $(tail -5 "$out/ifo-checker.txt")"
echo "ok: the IFO checker passes the disc"
"$nav_replay" "$disc" select 1 activate select 1 activate end >"$out/nav.txt" 2>&1 || fail "the disc does not play: $(cat "$out/nav.txt")"
# First play: the main menu. Its first button leads to the first track's
# chapter menu; that menu's first button plays the track, whose end comes
# back to the main menu's first button.
grep -E '^(FP|VMGM|VTSM|VTS) ' "$out/nav.txt" | cut -d' ' -f1-9 >"$work/arrivals.txt"
cat >"$work/expected.txt" <<'NAV'
VMGM title 0 chapter 0 pgc 2 button 1
VMGM title 0 chapter 0 pgc 3 button 1
VTS title 1 chapter 1 pgc 1 button 1
VTS title 1 chapter 2 pgc 1 button 1
VMGM title 0 chapter 0 pgc 2 button 1
NAV
cmp -s "$work/arrivals.txt" "$work/expected.txt" || fail "the disc plays otherwise: $(cat "$work/arrivals.txt")"
echo "ok: the disc plays from the main menu through a chapter menu and back"

# Edit > Undo: the project before the wizard; Redo: the wizard's.
xdotool mousemove $((MX + 400)) $((MY + 300))
xdotool key ctrl+z
sleep 1
snap
cp "$shot" "$out/undone.png"
convert "$shot" -crop "190x200+$((MX + 10))+$((MY + 100))" "$work/tree-undone.png"
# One menu and nothing below it: the rows the wizard added are empty.
expect_pixel $((MX + 100)) $((MY + 180)) "255,255,255" "tree after Undo"
xdotool key ctrl+y
# The tree follows once the project is read back (slower in a sanitizer build).
for try in $(seq 30); do
  snap
  convert "$shot" -crop "190x200+$((MX + 10))+$((MY + 100))" "$work/tree-redone.png"
  changed=$(compare -metric AE "$work/tree-undone.png" "$work/tree-redone.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 200 ] 2>/dev/null && break
done
cp "$shot" "$out/redone.png"
[ "${changed%% *}" -gt 200 ] 2>/dev/null || fail "Redo did not bring the wizard's objects back ($changed)"
echo "ok: Redo brings the wizard's menus and tracks back ($changed pixels)"

# Closing asks to save the new, untitled project: No.
quit_answering_no save-question.png
echo "wizard session: all checks passed"
