#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Names planted in a user's directory by anyone who writes to the share, on
# a post office on a local directory: a backslash is an ordinary character
# in a Linux name, so "..\BERND\EMAIL001.YMS" in ANNA's directory, read as a
# DOS path, names BERND's new message, and "..\..\outside\sw\x.YTW" a file
# outside the post office. ANNA's program starts beside them, polls (the
# first tick also sweeps her directory and the post office), takes in a
# message of her own, archives one line (Ctrl+A) and deletes two ("Mitteilung
# löschen", Ctrl+D); then parcelo-admin lists her mailbox and archive and
# runs check --repair. The canary tree outside the post office and BERND's
# directory are byte for byte as they were, the planted names are where they
# were, and only ANNA's own messages moved.
#   planted_names.sh PATH_TO_PARCELO [PATH_TO_DELIVERY_DRIVER]
set -euo pipefail
prog=$(readlink -f "${1:?usage: planted_names.sh PARCELO}")
admin=$(dirname "$prog")/parcelo-admin
[[ -x "$admin" ]] || { echo "FAIL: $admin is not built" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

share=$work/share
po=$share/po
outside=$share/outside
mkdir -p "$po/ANNA" "$po/BERND" "$outside/sw"
printf '"Adams, Anna"\r\n' >"$po/ANNA.USR"
printf '"Bauer, Bernd"\r\n' >"$po/BERND.USR"
msg() { printf '"07-03-95","BERND","%s","%s"\r\n' "$1" "$2"; }
msg 'Bernds neue' b1 >"$po/BERND/EMAIL001.YMS"
msg 'Bernds alte' b2 >"$po/BERND/EMAIL002.YMM"
msg 'Bernds dritte' b3 >"$po/BERND/EMAIL003.YMM"
msg draussen o >"$outside/planted.YMS"
printf 'canary x\r\n' >"$outside/sw/x.YTW"
printf 'canary y\r\n' >"$outside/sw/y.YTW"
# Old enough for every sweep, were they the sweeps' to take.
touch -d '3 days ago' "$outside/sw/x.YTW" "$outside/sw/y.YTW"
msg 'Annas erste' a1 >"$po/ANNA/EMAIL001.YMM"
msg 'Annas zweite' a2 >"$po/ANNA/EMAIL002.YMM"
for name in '..\BERND\EMAIL001.YMS' '..\BERND\EMAIL002.YMM' '..\BERND\EMAIL003.YMM' \
    '..\..\outside\planted.YMS' '..\..\outside\sw\x.YTW'; do
    msg gepflanzt p >"$po/ANNA/$name"
done
printf 'x\r\n' >"$po/..\outside\sw\y.YTW"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

# What must not change: the canary tree and BERND's directory, every entry
# with its kind, size and bytes; and the planted names themselves.
kept() {
    (cd "$share" && find outside po/BERND -printf '%p %y %s\n' | sort &&
        find outside po/BERND -type f -exec sha256sum {} + | sort)
    (cd "$po" && ls -1A ANNA | grep -F '\' | sort && ls -1A | grep -F '\' | sort)
}
before=$(kept)
check_kept() {
    local now
    now=$(kept)
    [[ "$now" == "$before" ]] || fail "$1: changed outside ANNA's own messages:
$(diff <(echo "$before") <(echo "$now") || true)"
}

echo "-- ANNA's program starts, polls and sweeps beside the planted names"
USR=ANNA start_program
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(Anna Adams\)$'
msg 'Annas neue' a3 >"$po/ANNA/EMAIL003.YMS"
wait_file "$po/ANNA/EMAIL003.YMM"
sleep 1
check_kept "polling"
[[ -z "$(xdotool search --onlyvisible --name '^Email$' 2>/dev/null || true)" ]] ||
    fail "a box came up: $(xdotool search --onlyvisible --name '^Email$' | head -n1)"

echo "-- Ctrl+A archives the selected line, Ctrl+D deletes the next two"
type_into "$wid"
xdotool key --clearmodifiers ctrl+a
wait_file "$po/ANNA/EMAIL003.YMF"
for n in 2 1; do
    type_into "$wid"
    xdotool key --clearmodifiers ctrl+d
    box=$(wait_window '^Email$')
    type_into "$box" Return # "Markierte Datei löschen?": Ja
    wait_gone "$box"
    for _ in $(seq 50); do
        [[ -e "$po/ANNA/EMAIL00$n.YMM" ]] || break
        sleep 0.1
    done
    [[ ! -e "$po/ANNA/EMAIL00$n.YMM" ]] || fail "ANNA's EMAIL00$n.YMM was not deleted"
done
check_kept "archive and delete"
stop_program

echo "-- parcelo-admin list and check --repair"
out=$("$admin" list ANNA) || fail "list ANNA failed: $out"
[[ -z "$out" ]] || fail "list ANNA shows: $out"
out=$("$admin" list ANNA --archive) || fail "list ANNA --archive failed: $out"
[[ "$out" == $'07/03/95\tBauer, Bernd\tAnnas neue\tEMAIL003.YMF' ]] || fail "the archive lists: $out"
rc=0
out=$("$admin" check --repair) || rc=$?
[[ $rc -eq 1 ]] || fail "check --repair ended with $rc: $out"
for finding in 'bad-name	..\outside\sw\y.YTW' 'bad-name	ANNA\..\BERND\EMAIL001.YMS' \
    'bad-name	ANNA\..\..\outside\sw\x.YTW'; do
    grep -qxF "$finding" <<<"$out" || fail "check does not report $finding: $out"
done
! grep -q '^removed' <<<"$out" || fail "check --repair removed something: $out"
check_kept "parcelo-admin"
[[ -f "$po/BERND/EMAIL001.YMS" ]] || fail "BERND's new message left his directory"

echo "planted_names: 3 passed, 0 failed"
