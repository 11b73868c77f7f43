#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The post office on internet mail, as docs/DEPLOY.md's "Mail beyond the
# office" connects it: a real Postfix on this machine, in a configuration
# directory, queue and account of this test's own, delivering the office's
# domain through parcelo-gateway deliver (the guide's pipe transport) and
# relaying to a provider that an aiosmtpd server on 127.0.0.1 stands for
# (isp_smtp.py, which keeps what it receives). The guide's lines (the
# gateway's account, the registration of its user, gateway.conf, main.cf,
# master.cf, msmtprc, the service's environment) are read out of the guide,
# with this machine's paths and names put in, so that guide and test cannot
# part. Then, end to end:
#
# - a message sent with sendmail to anna@ arrives in ANNA's mailbox, as
#   parcelo-admin lists it and byte for byte;
# - a message to an id nobody registered bounces to its sender; one to a
#   full mailbox stays in Postfix's queue and arrives once there is room;
# - a message written in the built program's editor (under Xvfb), "WAN"
#   ticked, goes out through parcelo-gateway send and Postfix and arrives at
#   the provider, read back with Python's email parser;
# - a recipient the provider refuses: through Postfix, Postfix's report
#   comes back into the sender's mailbox; through msmtp, the gateway's
#   notice "Unzustellbar: " does and the file moves to outgoing\failed\;
# - "Antworten" in the built program (under Xvfb) on a message from outside
#   reaches the sender's address at the provider.
#
#   internet_mail.sh PARCELO PARCELO_ADMIN PARCELO_GATEWAY WORKSTATION_DRIVER
#
# Needs root (Postfix's master, the test's account); exits 77 (skipped)
# otherwise, and when Postfix, msmtp or aiosmtpd is not installed
# (scripts/setup.sh --test installs them). Everything it starts and makes
# is stopped and removed at the end.
set -euo pipefail

[[ $# -eq 4 ]] || {
    echo "usage: $0 PARCELO PARCELO_ADMIN PARCELO_GATEWAY WORKSTATION_DRIVER" >&2
    exit 2
}
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: needs root (Postfix's master and the test's account)"
    exit 77
fi
for tool in /usr/sbin/postfix /usr/sbin/sendmail /usr/bin/msmtp; do
    [[ -x $tool ]] || { echo "skipped: $tool is not installed (scripts/setup.sh --test)"; exit 77; }
done
/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || { echo "skipped: aiosmtpd is not installed (python3-aiosmtpd)"; exit 77; }

prog=$(readlink -f "$1")
admin_bin=$(readlink -f "$2")
gateway_bin=$(readlink -f "$3")
driver_bin=$(readlink -f "$4")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
guide=$top/docs/DEPLOY.md
source "$top/tests/e2e/x11-lib.bash"

account=pmail-gw
group=pmail
comment="Parcelo internet mail test"
domain=buero.example

passed=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }

state=$(mktemp -d /tmp/parcelo-mail.XXXXXX)
chmod 0755 "$state"
conf=$state/postfix
isp_pid=''
remove_account() {
    if [[ $(getent passwd "$account" | cut -d: -f5) == "$comment" ]]; then
        userdel "$account" >/dev/null 2>&1 || true
    fi
    if [[ $(getent group "$group") == "$group:"*":" ]]; then
        groupdel "$group" >/dev/null 2>&1 || true
    fi
    return 0
}
cleanup() {
    stop_program
    [[ -f $conf/main.cf ]] && /usr/sbin/postfix -c "$conf" stop >/dev/null 2>&1 || true
    [[ -n $isp_pid ]] && kill "$isp_pid" 2>/dev/null || true
    stop_x
    if [[ -n ${PARCELO_MAIL_KEEP:-} ]]; then
        echo "kept: $state"
    else
        rm -rf "$state"
    fi
    remove_account
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# A run that was killed (ctest's time-out) leaves its Postfix running: stop
# it, and remove what it made.
for stale in /tmp/parcelo-mail.*/postfix; do
    [[ $stale != "$conf" && -f $stale/main.cf ]] || continue
    /usr/sbin/postfix -c "$stale" stop >/dev/null 2>&1 || true
    stale_isp=$(cat "${stale%/postfix}/isp.pid" 2>/dev/null || true)
    if [[ -n $stale_isp ]] && tr '\0' ' ' <"/proc/$stale_isp/cmdline" 2>/dev/null | grep -q -F "${stale%/postfix}/isp"; then
        kill "$stale_isp" 2>/dev/null || true
    fi
    rm -rf "${stale%/postfix}"
done
remove_account
getent passwd "$account" >/dev/null && fail "an account $account that this test did not make is there"
getent group "$group" >/dev/null && fail "a group $group that this test did not make is there"

# --- reading the guide ----------------------------------------------------------

# The Nth indented block of the section "## HEADING", its indent removed.
guide_block() { # HEADING N
    awk -v heading="## $1" -v want="$2" '
        /^## / { inside = ($0 == heading); inblock = 0; next }
        !inside { next }
        /^    / { if (!inblock) { inblock = 1; n++ } if (n == want) print substr($0, 5); next }
        /^$/ { next }
        { inblock = 0 }
    ' "$guide"
}
po=$state/srv/parcelo
# The guide's names put into this machine's: the post office, the programs,
# the gateway's account and group, the configuration files, the provider.
localize() {
    sed -e "s#/srv/parcelo#$po#g" -e "s#/etc/parcelo/#$state/etc/#g" \
        -e "s#/usr/bin/parcelo-gateway#$state/bin/parcelo-gateway#g" \
        -e "s#^parcelo-admin #$state/bin/parcelo-admin #" \
        -e "s/user=parcelo-gw:parcelo /user=$account:$group /" -e "s/\\bparcelo-gw\\b/$account/g" -e "s/--groups parcelo\\b/--groups $group/g" \
        -e "s/\\[smtp\\.provider\\.example\\]:587/[127.0.0.1]:$isp_port/" \
        -e "s/^host smtp\\.provider\\.example\$/host 127.0.0.1/" -e "s/^port 587\$/port $isp_port/"
}
section="Mail beyond the office"
block() { # N WHAT: the guide's block N, localized; fails when it is gone
    local text
    text=$(guide_block "$section" "$1" | localize)
    [[ -n $text ]] || fail "docs/DEPLOY.md: the block for $2 is gone"
    printf '%s\n' "$text"
}

# --- the provider ----------------------------------------------------------------

mkdir -p "$state/isp" "$state/etc" "$state/bin" "$state/srv"
/usr/bin/python3 "$here/isp_smtp.py" "$state/isp" "$state/isp.port" >"$state/isp.log" 2>&1 &
isp_pid=$!
echo "$isp_pid" >"$state/isp.pid"
for _ in $(seq 100); do
    [[ -s $state/isp.port ]] && break
    kill -0 "$isp_pid" 2>/dev/null || { cat "$state/isp.log" >&2; fail "the provider's SMTP server did not start"; }
    sleep 0.1
done
[[ -s $state/isp.port ]] || fail "the provider's SMTP server did not tell its port"
isp_port=$(cat "$state/isp.port")

account_step=$(block 1 "the gateway's account")
register_step=$(block 2 "the gateway user's registration")
workstation_setting=$(block 3 "PARCELO_GATEWAY_USER")
gateway_conf=$(block 4 "gateway.conf")
main_cf=$(block 5 "main.cf")
master_cf=$(block 6 "master.cf")
relay_cf=$(block 7 "the relay host")
msmtprc=$(block 8 "msmtprc")
msmtp_setting=$(block 9 "gateway.conf's msmtp line")
service_env=$(block 10 "/etc/default/parcelo-gateway")
[[ $account_step == useradd\ * ]] || fail "docs/DEPLOY.md: the gateway's account is not made with useradd: $account_step"
[[ $register_step == "$state/bin/parcelo-admin "* ]] || fail "docs/DEPLOY.md: the registration is no parcelo-admin line"
[[ $master_cf == parcelo*pipe*argv=* ]] || fail "docs/DEPLOY.md: the master.cf block is no pipe transport"

# --- the office: the gateway's account, the post office, its users ----------------

groupadd "$group"
eval "$account_step" || fail "the guide's step failed: $account_step"
usermod -c "$comment" "$account"
install -d -o root -g "$group" -m 3770 "$po"
install -d -o root -g "$group" -m 2770 "$po/outgoing"
for program in "$admin_bin" "$gateway_bin"; do
    install -m 0755 "$program" "$state/bin/"
done
# What root writes into the post office gets the group's modes (the guide's
# umask for programs on the server).
(umask 007 && eval "$register_step") >/dev/null || fail "the guide's step failed: $register_step"
for user in "ANNA|Schmidt, Anna" "JOHN|Miller, John" "BERND|Weber, Bernd"; do
    (umask 007 && "$state/bin/parcelo-admin" --post-office "$po" register "${user%%|*}" "${user#*|}") >/dev/null
done
export EMAH=$po
unset PARCELO_DRIVES USR EMAS EMAF EMAT EMAW PARCELO_GATEWAY_USER || true
printf '%s\n' "$gateway_conf" >"$state/etc/gateway.conf"
chgrp "$group" "$state/etc/gateway.conf"
chmod 0640 "$state/etc/gateway.conf"
(umask 077 && printf '%s\n' "$msmtprc" >"$state/etc/msmtprc")

# --- Postfix, an instance of the test's own ---------------------------------------

# Postfix's own directories are the system's to read (the umask is the
# post office's by now).
install -d -m 0755 "$conf" "$state/queue"
install -d -m 0700 -o postfix "$state/data"
{
    echo "# The test's own instance: its queue, its log, no listener."
    echo "compatibility_level = 3.6"
    echo "queue_directory = $state/queue"
    echo "data_directory = $state/data"
    echo "mail_owner = postfix"
    echo "setgid_group = postdrop"
    echo "maillog_file_prefixes = $state"
    echo "maillog_file = $state/maillog"
    echo "inet_interfaces = loopback-only"
    echo "inet_protocols = ipv4"
    echo "smtp_tls_security_level = none"
    echo "# The guide's lines."
    printf '%s\n' "$main_cf" "$relay_cf"
} >"$conf/main.cf"
# Postfix's own services, none chrooted and none listening on a port; the
# guide's pipe transport after them.
cat >"$conf/master.cf" <<'EOF'
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
tlsmgr    unix  -       -       n       1000?   1       tlsmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
smtp      unix  -       -       n       -       -       smtp
relay     unix  -       -       n       -       -       smtp
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
EOF
printf '%s\n' "$master_cf" >>"$conf/master.cf"
export MAIL_CONFIG=$conf
/usr/sbin/postfix -c "$conf" check >"$state/postfix-check.log" 2>&1 ||
    { cat "$state/postfix-check.log" "$state/maillog" >&2; fail "postfix check refuses the guide's configuration"; }
/usr/sbin/postfix -c "$conf" start >"$state/postfix-start.log" 2>&1 ||
    { cat "$state/postfix-start.log" "$state/maillog" >&2; fail "Postfix did not start"; }
echo "Postfix runs in $conf, the provider on 127.0.0.1:$isp_port"

# --- helpers ------------------------------------------------------------------------

# wait_for SECONDS DESCRIPTION COMMAND...: until COMMAND succeeds.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "--- Postfix's log:" >&2
            tail -n 30 "$state/maillog" >&2 || true
            fail "$what"
        fi
        /usr/sbin/postqueue -f >/dev/null 2>&1 || true
        sleep 0.3
    done
}
# The mailbox as the program lists it, once the user's workstation has
# taken the new mail in.
listing() {
    "$driver_bin" "$po" "$1" pickup >/dev/null
    "$state/bin/parcelo-admin" --post-office "$po" list "$1"
}
listed() { # ID SUBJECT: the mailbox lists a message of that subject from the gateway's user
    listing "$1" | awk -F '\t' -v s="$2" '$0 ~ /Internet, Post/ && index($0, s) { found = 1 } END { exit !found }'
}
# The provider's message files whose envelope names RECIPIENT.
isp_messages_to() { grep -l -i -F -x "X-Envelope-To: $1"$'\r' "$state"/isp/*.eml 2>/dev/null || true; }
isp_has() { [[ -n $(isp_messages_to "$1") ]]; }
queued() { # ADDRESS: Postfix's queue holds a message to it
    /usr/sbin/postqueue -p 2>/dev/null | grep -q -i -F "$1"
}
gateway_send() { # [CONFIG]: one run of the service, with its environment and umask
    (umask 007 && set -a && eval "$service_env" &&
        exec "$state/bin/parcelo-gateway" --config "${1:-$state/etc/gateway.conf}" send)
}
record_of() { # ID SUBJECT: the host path of the message of that subject
    local f
    for f in "$po/$1"/EMAIL*; do
        [[ -f $f ]] && grep -q -a -F "$2" "$f" && { echo "$f"; return 0; }
    done
    return 1
}

# --- incoming -------------------------------------------------------------------------

echo "-- a message to anna@$domain arrives in ANNA's mailbox"
/usr/sbin/sendmail -oi -f kunde@example.org "anna@$domain" <<'EOF'
From: =?UTF-8?Q?J=C3=BCrgen_Kunde?= <kunde@example.org>
To: anna@buero.example
Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=
Date: Sat, 02 Jan 2027 10:00:00 +0100
Message-ID: <incoming-1@example.org>
MIME-Version: 1.0
Content-Type: text/plain; charset=UTF-8
Content-Transfer-Encoding: quoted-printable

Sch=C3=B6nen Tag,
das Angebot kostet 5 =E2=82=AC.
EOF
wait_for 30 "the message did not arrive in ANNA's mailbox" listed ANNA "Grüße aus Köln"
record=$(record_of ANNA "Gr$(printf '\xfc\xdf')e aus K$(printf '\xf6')ln") || fail "no record of the message in ANNA's directory"
want_text=$'Von: J\xfcrgen Kunde <kunde@example.org>\r\nAn: anna@buero.example\r\nDatum: Sat, 02 Jan 2027 10:00:00 +0100\r\n\r\nSch\xf6nen Tag,\r\ndas Angebot kostet 5 \x80.'
grep -q -a -F "\"POST\",\"Gr"$'\xfc\xdf'"e aus K"$'\xf6'"ln\"," "$record" ||
    fail "the record's sender and subject are not POST and the subject in Windows-1252: $(od -c "$record" | head -5)"
/usr/bin/python3 - "$record" "$want_text" <<'EOF' || fail "the record's text is not the message's, in Windows-1252 with CR LF"
import os, sys
record = open(sys.argv[1], "rb").read()
want = os.fsencode(sys.argv[2])
head, _, text = record.partition(b'","')  # date
text = text.split(b'","', 2)[-1]
if not text.startswith(want):
    sys.exit("record text: %r\nwanted:      %r" % (text[:300], want))
EOF
# Delivered by the gateway's account, read by every user's workstation.
(($(stat -c '0%a' "$record") & 040)) || fail "the group cannot read the delivered message: $(stat -c '%A %U:%G' "$record")"
[[ $(stat -c %G "$record") == "$group" ]] || fail "the delivered message is not the group's: $(stat -c '%A %U:%G' "$record")"
pass "sendmail anna@$domain: ANNA's mailbox lists it from the gateway's user, the record in Windows-1252"

echo "-- a message to an id nobody registered bounces to its sender"
printf 'Subject: An niemand\n\nHallo\n' | /usr/sbin/sendmail -oi -f absender@example.org "niemand@$domain"
wait_for 30 "no bounce of niemand@$domain reached its sender" isp_has absender@example.org
bounce=$(isp_messages_to absender@example.org | head -n1)
grep -q -F 'X-Envelope-From: <>' "$bounce" || fail "the bounce has a sender: $(head -n2 "$bounce")"
grep -q -i -F "niemand@$domain" "$bounce" && grep -q -i 'user unknown' "$bounce" ||
    fail "the bounce does not name the unknown user: $(head -c 2000 "$bounce")"
[[ -z $(ls -A "$po/outgoing") ]] || fail "the bounce touched outgoing"
pass "niemand@$domain: bounced to its sender (user unknown)"

echo "-- a full mailbox: Postfix keeps the message and delivers it once there is room"
for n in $(seq -w 1 999); do
    printf '"01-01-27","JOHN","Alt %s","Text"\r\n' "$n" >"$po/BERND/EMAIL$n.YMM"
done
printf 'Subject: Wartet\n\nSpaeter\n' | /usr/sbin/sendmail -oi -f kunde@example.org "bernd@$domain"
wait_for 30 "Postfix did not defer the message to the full mailbox" grep -q 'to=<bernd@buero.example>.*status=deferred' "$state/maillog"
queued "bernd@$domain" || fail "the message to the full mailbox is not in Postfix's queue"
! listed BERND Wartet || fail "a message went into the full mailbox"
rm "$po/BERND/EMAIL500.YMM"
wait_for 30 "the kept message did not arrive once the mailbox had room" listed BERND Wartet
queued "bernd@$domain" && fail "the delivered message is still in Postfix's queue"
rm -f "$po"/BERND/EMAIL*
pass "bernd@$domain with 999 messages: deferred (kept in the queue), delivered after one was removed"

# --- outgoing -------------------------------------------------------------------------

echo "-- the editor's remote mode, through parcelo-gateway send and Postfix"
# ANNA writes it in the built program, on a display of its own (the answer
# below uses it too), with the guide's workstation setting and EMAW=YES. The
# German letters, the euro sign and the dash get keys of their own in the
# display's keymap, so that xdotool types them without remapping keys.
work=$state/x
mkdir -p "$work"
start_x
add_keys "adiaeresis Adiaeresis" "odiaeresis Odiaeresis" "udiaeresis Udiaeresis" ssharp EuroSign endash
workstation_failed() { # ID WHAT: what the workstation showed, for whoever reads the failure
    {
        echo "--- $1's mailbox:"
        "$state/bin/parcelo-admin" --post-office "$po" list "$1" || true
        echo "--- the windows:"
        for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$w"; done
        echo "--- the program's output:"
        cat "$work/program.log"
        ls -la "$po/outgoing" "$po/$1" "$po/POST" 2>&1
    } >&2
    fail "$2"
}
outgoing_text=$'Gr\u00fc\u00dfe aus dem B\u00fcro,\n.\nder Preis: 5 \u20ac \u2013 netto.\n'
(cd "$po" && eval "export $workstation_setting" && USR=ANNA EMAW=YES exec "$prog") >"$work/program.log" 2>&1 &
prog_pid=$!
wid=$(wait_window --any '^Sie Haben (Neue|Alte) Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(Anna Schmidt\)$'
# The focus is on "Antworten"; back over "Mitteilung archivieren" to
# "Mitteilung versenden".
type_into "$wid"
xdotool key --clearmodifiers shift+Tab shift+Tab space
eid=$(wait_window '^Email Editor$') || workstation_failed ANNA "\"Mitteilung versenden\" did not open the editor"
# The editor opens in the text; Tab goes on to "WAN", and ticking it puts
# the focus into "An:". Enter moves from "An:" to "Betr.:" and on to the
# text, where it breaks the line.
keys=(Tab ' ' kunde@example.org Return "Angebot für Übermorgen" Return)
while IFS= read -r line; do
    keys+=("$line" Return)
done <<<"${outgoing_text%$'\n'}"
type_into "$eid" "${keys[@]:0:${#keys[@]}-1}"
xdotool key --clearmodifiers ctrl+s
(wait_file "$po/outgoing/EMAIL000.OGM") 2>/dev/null || workstation_failed ANNA "the editor wrote nothing to outgoing"
bid=$(wait_window '^Email$') || workstation_failed ANNA "no box said the message was written"
type_into "$bid" Return
wait_gone "$bid"
stop_program
# "WAN" was ticked: the address went to outgoing, not to the address book.
stray=$(find "$po" -path "$po/outgoing" -prune -o -iname '*.YMS' -print)
[[ -z $stray ]] || fail "the remote message went into a mailbox too: $stray"
gateway_send >"$state/send.out" 2>&1 || { cat "$state/send.out" >&2; fail "parcelo-gateway send failed"; }
grep -q '^sent' "$state/send.out" || fail "send sent nothing: $(cat "$state/send.out")"
[[ -z $(ls "$po/outgoing"/*.OGM 2>/dev/null) ]] || fail "the message is still in outgoing: $(ls "$po/outgoing")"
wait_for 30 "the message did not arrive at the provider" isp_has kunde@example.org
/usr/bin/python3 - "$(isp_messages_to kunde@example.org | head -n1)" "$outgoing_text" "anna.schmidt@$domain" <<'EOF' || fail "the provider's copy is not the message"
import email, email.policy, sys
path, text, sender = sys.argv[1:4]
raw = open(path, "rb").read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
problems = []
if msg["X-Envelope-From"] != sender:
    problems.append("envelope sender %r" % msg["X-Envelope-From"])
if str(msg["Subject"]) != "Angebot für Übermorgen":
    problems.append("subject %r" % str(msg["Subject"]))
if msg["From"].addresses[0].display_name != "Anna Schmidt" or msg["From"].addresses[0].addr_spec != sender:
    problems.append("from %r" % str(msg["From"]))
if [a.addr_spec for a in msg["To"].addresses] != ["kunde@example.org"]:
    problems.append("to %r" % str(msg["To"]))
if not msg["Message-ID"] or not str(msg["Message-ID"]).endswith("@buero.example>"):
    problems.append("message-id %r" % msg["Message-ID"])
if msg["Date"] is None or msg["Date"].datetime is None:
    problems.append("date %r" % msg["Date"])
if msg.get_content_type() != "text/plain" or msg.get_content_charset() != "utf-8":
    problems.append("content type %s charset %s" % (msg.get_content_type(), msg.get_content_charset()))
body = msg.get_content().replace("\r\n", "\n")
if body.rstrip("\n") != text.rstrip("\n"):
    problems.append("body %r, wanted %r" % (body, text))
if problems:
    sys.exit("; ".join(problems))
EOF
pass "remote mode: sent by parcelo-gateway send, Postfix relayed it, Python reads subject, sender, body and charset"

echo "-- a recipient the provider refuses, through Postfix: Postfix's report comes back"
printf 'Bitte beide.\n' | "$driver_bin" "$po" ANNA wan "kunde2@example.org, refused-x@example.org" "Zwei Empfänger" >/dev/null
gateway_send >"$state/send.out" 2>&1 || { cat "$state/send.out" >&2; fail "parcelo-gateway send failed"; }
wait_for 30 "the accepted recipient did not get the message" isp_has kunde2@example.org
wait_for 30 "Postfix's report of the refused recipient did not come back to ANNA" listed ANNA "Undelivered Mail Returned"
grep -q -a -F "refused-x@example.org" "$(record_of ANNA "Undelivered Mail Returned")" ||
    fail "the report in ANNA's mailbox does not name the refused address"
isp_has refused-x@example.org && fail "the refused recipient was kept"
pass "one refused of two, through Postfix: the other got it, ANNA got Postfix's report"

echo "-- through msmtp: delivered at once, and a refusal becomes the gateway's notice"
msmtp_conf=$state/etc/gateway-msmtp.conf
{ grep -v '^sendmail' "$state/etc/gateway.conf"; printf '%s\n' "$msmtp_setting"; } >"$msmtp_conf"
printf 'Direkt.\n' | "$driver_bin" "$po" ANNA wan kunde3@example.org "Über msmtp" >/dev/null
gateway_send "$msmtp_conf" >"$state/send.out" 2>&1 || { cat "$state/send.out" >&2; fail "parcelo-gateway send through msmtp failed"; }
isp_has kunde3@example.org || fail "msmtp did not hand the message to the provider: $(cat "$state/send.out")"
printf 'Geht nicht.\n' | "$driver_bin" "$po" ANNA wan refused-y@example.org "Abgewiesen" >/dev/null
status=0
gateway_send "$msmtp_conf" >"$state/send.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "send ended with $status for a refused message: $(cat "$state/send.out")"
grep -q $'^failed\tEMAIL' "$state/send.out" || fail "send did not report the refusal: $(cat "$state/send.out")"
listed ANNA "Unzustellbar: Abgewiesen" || fail "no notice \"Unzustellbar: Abgewiesen\" in ANNA's mailbox: $(listing ANNA)"
notice=$(record_of ANNA "Unzustellbar: Abgewiesen")
grep -q -a -F "refused-y@example.org" "$notice" && grep -q -a -F "Geht nicht." "$notice" ||
    fail "the notice does not give the address and the message's text: $(cat "$notice")"
[[ -n $(ls "$po/outgoing/failed"/EMAIL*.OGM 2>/dev/null) ]] || fail "the refused message is not in outgoing/failed"
[[ -z $(ls "$po/outgoing"/*.OGM 2>/dev/null) ]] || fail "the refused message is still in outgoing"
isp_has refused-y@example.org && fail "the refused recipient was kept"
pass "through msmtp: one sent at once; the refused one became \"Unzustellbar: Abgewiesen\" and moved to outgoing/failed"

# --- an answer to mail from outside ----------------------------------------------------

echo "-- \"Antworten\" on a message from outside reaches its sender"
/usr/sbin/sendmail -oi -f partner@example.org "john@$domain" <<'EOF'
From: Petra Partner <partner@example.org>
To: john@buero.example
Subject: Anfrage
Message-ID: <incoming-2@example.org>

Haben Sie Zeit?
EOF
wait_for 30 "the message did not arrive in JOHN's mailbox" listed JOHN Anfrage
# The program on the display of the editor's step, with the workstation's
# setting from the guide.
eval "export $workstation_setting"
(cd "$po" && USR=JOHN exec "$prog") >"$work/program.log" 2>&1 &
prog_pid=$!
wid=$(wait_window --any '^Sie Haben (Neue|Alte) Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
# The focus is on "Antworten" once the main window is restored.
type_into "$wid" Return
rid=$(wait_window '^Email Antwort$')
type_into "$rid" 'Gern, am Montag'
xdotool key --clearmodifiers ctrl+s
(wait_file "$po/outgoing/EMAIL000.OGM") 2>/dev/null || workstation_failed JOHN "$po/outgoing/EMAIL000.OGM did not appear"
bid=$(wait_window '^Email$')
type_into "$bid" Return
wait_gone "$bid"
stop_program
unset PARCELO_GATEWAY_USER
gateway_send >"$state/send.out" 2>&1 || { cat "$state/send.out" >&2; fail "parcelo-gateway send failed"; }
wait_for 30 "the answer did not reach partner@example.org" isp_has partner@example.org
/usr/bin/python3 - "$(isp_messages_to partner@example.org | head -n1)" "john@$domain" <<'EOF' || fail "the answer is not the one written"
import email, email.policy, sys
msg = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
problems = []
if msg["From"].addresses[0].addr_spec != sys.argv[2] or msg["From"].addresses[0].display_name != "John Miller":
    problems.append("from %r" % str(msg["From"]))
if [a.addr_spec for a in msg["To"].addresses] != ["partner@example.org"]:
    problems.append("to %r" % str(msg["To"]))
if "Anfrage" not in str(msg["Subject"]):
    problems.append("subject %r" % str(msg["Subject"]))
if "Gern, am Montag" not in msg.get_content():
    problems.append("body %r" % msg.get_content())
if problems:
    sys.exit("; ".join(problems))
EOF
pass "\"Antworten\" in the program: the answer reached partner@example.org"

echo "internet_mail: $passed passed, 0 failed"
