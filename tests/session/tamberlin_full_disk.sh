#!/bin/sh
# Tamberlin on a full disk, as a user meets it: File > Save as... over a menu
# document (Yes to replace), File > Export JPG image... over a picture, and
# closing the window with the settings file on that disk. Each shows an error
# box, keeps the file that was there byte for byte, and Save as leaves the
# caption as it was. Needs the right to mount a small file system (a private
# mount namespace); ends with 77 (skipped) without it.
# Usage: tamberlin_full_disk.sh <tamberlin> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
TQ_SESSION_PRIVATE_MOUNTS=1
session_enter "$0" "$@"

full=$HOME/full
mkdir -p "$full"
mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null || { echo "skipped: no small file system can be mounted here"; exit 77; }
mkdir -p "$full/config"
printf 'id=Tamber Lin\r\nversion=100\r\nmenucount=2\r\ntitle=Kept\r\n' >"$full/menu.tmbrn"
convert -size 64x48 xc:red "$full/keep.jpg"
printf '[Software\\Wendholt\\Tamber Lin Solo]\nNTSC=1\n' >"$full/config/wendholt.reg"
sums() { (cd "$full" && md5sum menu.tmbrn keep.jpg config/wendholt.reg); }
before=$(sums)
# The disk filled up to its last block.
dd if=/dev/zero of="$full/.filler" bs=4k 2>/dev/null || true
[ "$(df -k "$full" | awk 'NR == 2 { print $4 }')" = 0 ] || fail "the disk is not full"

# Waits (up to 30 s) for a visible window of the program named $1 that is none
# of the ids in $2; prints its id.
other_window() {
  for i in $(seq 300); do
    for id in $(named "$1" || true); do
      case " $2 " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
    done
    sleep 0.1
  done
  return 1
}

# A save dialog titled $1: the typed path, Enter, Yes in the question whether
# to replace the file, then the error box that must follow (shot as the
# step's picture, its red icon looked for), closed with Enter.
save_over() {
  dialog=$(wait_window "$1") || fail "no $1 dialog"
  give_keyboard "$dialog" 40 40
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  ask=$(other_window "$1" "$dialog") || fail "no question whether to replace $2"
  give_keyboard "$ask" 20 20
  xdotool key alt+y
  wait_gone "$1" || fail "the $1 dialog stays"
  box=$(other_window "^Tamber Lin Solo$" "") || fail "no message: the write was taken for done"
  geometry "$box"
  shot
  red=$(convert "$shot" -crop "80x${HEIGHT}+$X+$Y" +repage -fx '(r > 0.7 && g < 0.35 && b < 0.35) ? 1 : 0' \
    -format '%[fx:round(mean * w * h)]' info:)
  [ "$red" -gt 20 ] || fail "the box shows no error icon ($red red pixels)"
  give_keyboard "$box" $((WIDTH / 2)) 20
  xdotool key Return
  wait_gone "^Tamber Lin Solo$" || fail "the box stays"
  ok "an error box for $2"
}

step 1 "save as"
XDG_CONFIG_HOME=$full/config "$program" >>"$TQ_WORK/program.log" 2>&1 &
pid=$!
main=$(wait_window "^Tamber Lin Solo 1.00$") || fail "no main window"
focus_main
keys alt+f s
save_over "^Save As$" "$full/menu.tmbrn"
[ "$(xdotool getwindowname "$main")" = "Tamber Lin Solo 1.00" ] ||
  fail "the caption took the name: $(xdotool getwindowname "$main")"
ok "the caption kept"

step 2 "export"
keys alt+f e
save_over "^Save Image File$" "$full/keep.jpg"

step 3 "close"
keys alt+f x
box=$(other_window "^Tamber Lin Solo$" "") || fail "no message for the settings"
give_keyboard "$box" 40 20
shot
xdotool key Return
program_ends 10 "Return on the settings message"
ok "the program ended"
[ "$(sums)" = "$before" ] || fail "a file changed: $(sums)"
ok "every file kept its bytes"
