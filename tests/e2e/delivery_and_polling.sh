#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A message delivered by another workstation (the delivery driver, a separate
# process) reaches the running program as a person sees it: while the main
# window is minimized the icon title reads "Sie Haben Neue Post", the notice
# box comes and the file stays .YMS; once the window is restored the message
# is picked up (.YMM); with the window open a further delivery is picked up
# within one polling interval. A message whose number another file holds is
# reported once, does not hold back the next delivery, and comes in at the
# next tick once its number is free.
#   delivery_and_polling.sh PATH_TO_PARCELO PATH_TO_DELIVERY_DRIVER
set -euo pipefail
prog=$(readlink -f "${1:?usage: delivery_and_polling.sh PARCELO DELIVERY_DRIVER}")
driver=$(readlink -f "${2:?usage: delivery_and_polling.sh PARCELO DELIVERY_DRIVER}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN" "$po/ANNA"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"M\xfcller, Anna"\r\n' >"$po/ANNA.USR"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset EMAS EMAF EMAT EMAW || true

USR=JOHN start_program
wid=$(wait_window --any '^Keine Post$')

echo "-- delivered while minimized: announced, left as it is"
QT_QPA_PLATFORM=offscreen "$driver" "$po" "Miller, John" 1 ANNA >"$work/driver1.log"
grep -q '^confirmed 1$' "$work/driver1.log" || fail "the driver did not deliver: $(cat "$work/driver1.log")"
notice=$(wait_window '^Parcelo$')
[[ -f "$po/JOHN/EMAIL001.YMS" ]] || fail "the new message was touched while the window was minimized"
# The icon title changes once the notice is answered.
type_into "$notice" Escape
wait_gone "$notice"
wait_title "$wid" '^Sie Haben Neue Post$'
sleep 1
[[ -f "$po/JOHN/EMAIL001.YMS" ]] || fail "answering No took the message in"

echo "-- restored: picked up"
restore_window "$wid"
wait_file "$po/JOHN/EMAIL001.YMM"
[[ ! -e "$po/JOHN/EMAIL001.YMS" ]] || fail "EMAIL001.YMS is still there"
wait_title "$wid" '^Mailbox \(John Miller\)$'

echo "-- delivered while open: picked up within one interval"
QT_QPA_PLATFORM=offscreen "$driver" "$po" "miller, john  " 1 ANNA >"$work/driver2.log"
grep -q '^confirmed 1$' "$work/driver2.log" || fail "the driver did not deliver: $(cat "$work/driver2.log")"
wait_file "$po/JOHN/EMAIL002.YMM"

echo "-- a message whose number is taken: comes in under the first free number"
printf 'stray\r\n' >"$po/JOHN/EMAIL003.YMM"
printf '"20-12-26","ANNA","Fest","f"\r\n' >"$po/JOHN/EMAIL003.YMS"
wait_file "$po/JOHN/EMAIL004.YMM"
expect_file_bytes "$po/JOHN/EMAIL004.YMM" '"20-12-26","ANNA","Fest","f"\r\n'
expect_file_bytes "$po/JOHN/EMAIL003.YMM" 'stray\r\n'
[[ ! -e "$po/JOHN/EMAIL003.YMS" ]] || fail "EMAIL003.YMS is still there"

echo "-- and with no number free: reported once, tried again at every tick"
for ((n = 6; n <= 999; n++)); do
    printf 'alt\r\n' >"$po/JOHN/$(printf 'EMAIL%03d.YMF' "$n")"
done
printf 'stray\r\n' >"$po/JOHN/EMAIL005.YMM"
printf '"20-12-26","ANNA","Voll","v"\r\n' >"$po/JOHN/EMAIL005.YMS"
box=$(wait_window '^Email$')
type_into "$box" Return
wait_gone "$box"
sleep 12 # two intervals of polling at least
[[ -z "$(xdotool search --onlyvisible --name '^Email$' 2>/dev/null || true)" ]] ||
    fail "the failure was shown again while it repeated"
rm "$po/JOHN/EMAIL005.YMM"
wait_file "$po/JOHN/EMAIL005.YMM"
expect_file_bytes "$po/JOHN/EMAIL005.YMM" '"20-12-26","ANNA","Voll","v"\r\n'
[[ ! -e "$po/JOHN/EMAIL005.YMS" ]] || fail "EMAIL005.YMS is still there"
stop_program

echo "delivery_and_polling: 5 passed, 0 failed"
