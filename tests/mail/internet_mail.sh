#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The post office on internet mail, as docs/DEPLOY.md's "Mail beyond the
# office" connects it: a real Postfix on this machine, in a configuration
# directory, queue and account of this test's own, delivering the office's
# domain through parcelo-gateway deliver (the guide's pipe transport) and
# relaying to a provider that an aiosmtpd server on 127.0.0.1 stands for
# (isp_smtp.py, which keeps what it receives, and takes mail only over
# STARTTLS and with the office's password, as a submission port does), and
# the provider's POP3 mailboxes (pop3_mailbox.py, over TLS) that fetchmail
# collects. The certificate is the test's own, made with openssl; the
# password is made afresh for each run and never printed. The guide's lines
# (the gateway's account, the registration of its user, gateway.conf,
# main.cf, master.cf, the fetchmail files and cron line, the relay host and
# its TLS and password lines, msmtprc, the service's environment and its
# drop-in) are read out of the guide, with this machine's paths and names
# put in, so that guide and test cannot part. Then, end to end:
#
# - a message sent with sendmail to anna@ arrives in ANNA's mailbox, as
#   parcelo-admin lists it and byte for byte;
# - one message to john@ and postmaster@ reaches both mailboxes (the guide's
#   recipient limit and table line); a message to an id nobody registered
#   bounces to its sender; one to a full mailbox stays in Postfix's queue
#   and arrives once there is room;
# - fetchmail, run by the guide's cron line as the gateway's account, takes
#   a collecting mailbox (multidrop) and one user's own (single-drop) into
#   the users' mailboxes (a copy without the envelope header to both users
#   its To: names); a message the gateway refuses (an unknown id, a
#   full mailbox) stays at the provider, and the one for the full mailbox
#   arrives at the next run once there is room;
# - a message written in the built program's editor (under Xvfb), "WAN"
#   ticked, goes out through parcelo-gateway send and Postfix and arrives at
#   the provider, read back with Python's email parser;
# - a recipient the provider refuses: through Postfix, Postfix's report
#   comes back into the sender's mailbox; through msmtp, the gateway's
#   notice "Unzustellbar: " does and the file moves to outgoing\failed\;
# - a wrong password of the office, through msmtp (what the gateway makes
#   of msmtp's exit code);
# - the service: systemd-analyze verify of the packaged unit with the
#   guide's drop-in, and the unit's own ExecStart line run as the
#   drop-in's User with its UMask, sending through msmtp;
# - "Antworten" in the built program (under Xvfb) on a message from outside
#   reaches the sender's address at the provider.
#
#   internet_mail.sh PARCELO PARCELO_ADMIN PARCELO_GATEWAY WORKSTATION_DRIVER
#
# Needs root (Postfix's master, the test's account); exits 77 (skipped)
# otherwise, and when Postfix, msmtp, fetchmail, openssl or aiosmtpd is not
# installed (scripts/setup.sh --test installs them). Everything it starts
# and makes is stopped and removed at the end.
set -euo pipefail

[[ $# -eq 4 ]] || {
    echo "usage: $0 PARCELO PARCELO_ADMIN PARCELO_GATEWAY WORKSTATION_DRIVER" >&2
    exit 2
}
# One run at a time on a machine: the test's account and group have fixed
# names, and a run stops the Postfix of any other it finds. A second run
# waits for the first. flock holds the lock and the script runs without its
# descriptor, so that nothing the script starts keeps it.
if [[ -z ${PARCELO_MAIL_RUN_LOCKED:-} ]]; then
    PARCELO_MAIL_RUN_LOCKED=1 exec flock -o /tmp/parcelo-internet-mail.lock bash "$0" "$@"
fi
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: needs root (Postfix's master and the test's account)"
    exit 77
fi
for tool in /usr/sbin/postfix /usr/sbin/sendmail /usr/bin/msmtp /usr/bin/fetchmail /usr/bin/openssl /usr/bin/setpriv; do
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
source "$top/tests/support/guide-blocks.bash"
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
pop_pid=''
service_pid=''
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
    [[ -n $pop_pid ]] && kill "$pop_pid" 2>/dev/null || true
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null || true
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
    for server in isp pop service; do
        stale_pid=$(cat "${stale%/postfix}/$server.pid" 2>/dev/null || true)
        if [[ -n $stale_pid ]] && tr '\0' ' ' <"/proc/$stale_pid/cmdline" 2>/dev/null | grep -q -F "${stale%/postfix}/"; then
            kill "$stale_pid" 2>/dev/null || true
        fi
    done
    rm -rf "${stale%/postfix}"
done
remove_account
getent passwd "$account" >/dev/null && fail "an account $account that this test did not make is there"
getent group "$group" >/dev/null && fail "a group $group that this test did not make is there"

# --- reading the guide ----------------------------------------------------------

po=$state/srv/parcelo
# The guide's names put into this machine's: the post office, the programs,
# the gateway's account and group, the configuration files, the provider.
localize() {
    sed -e "s#/srv/parcelo#$po#g" -e "s#/etc/parcelo/#$state/etc/#g" \
        -e "s#/usr/bin/parcelo-gateway#$state/bin/parcelo-gateway#g" \
        -e "s#^parcelo-admin #$state/bin/parcelo-admin #" \
        -e "s/user=parcelo-gw:parcelo /user=$account:$group /" -e "s/\\bparcelo-gw\\b/$account/g" -e "s/--groups parcelo\\b/--groups $group/g" \
        -e "s/ -g parcelo / -g $group /" \
        -e "s/\\[smtp\\.provider\\.example\\]:587/[127.0.0.1]:$isp_port/" \
        -e "s/^host smtp\\.provider\\.example\$/host 127.0.0.1/" -e "s/^port 587\$/port $isp_port/" \
        -e "s/^poll pop\\.provider\\.example protocol pop3 port 995\\b/poll 127.0.0.1 protocol pop3 port $pop_port/" \
        -e "s#/var/lib/parcelo-gateway#$state/fetchmail#g" -e "s#/etc/postfix/#$conf/#g" \
        -e "s#/etc/ssl/certs/ca-certificates\\.crt#$state/tls/ca.pem#g"
}
# The guide's placeholder for the provider's password, in the blocks that
# hold one, made the provider's (in the shell, so that it is never on a
# command line).
with_secret() { printf '%s\n' "${1//secret/$secret}"; }
section="Mail beyond the office"
block() { # N WHAT: the guide's block N, localized; fails when it is gone
    local text
    text=$(guide_block "$section" "$1" | localize)
    [[ -n $text ]] || fail "docs/DEPLOY.md: the block for $2 is gone"
    printf '%s\n' "$text"
}

# --- the provider ----------------------------------------------------------------

mkdir -p "$state/isp" "$state/etc" "$state/bin" "$state/srv" "$state/pop/buero" "$state/pop/anna.schmidt"
# The provider's certificate, its own (a CA file the guide's lines name),
# for 127.0.0.1, which msmtp and fetchmail check it against. Only root, who
# runs the servers, reads the key.
install -d -m 0755 "$state/tls"
/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext 'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1' \
    -keyout "$state/tls/key.pem" -out "$state/tls/ca.pem" >"$state/openssl.log" 2>&1 ||
    { cat "$state/openssl.log" >&2; fail "openssl did not make the provider's certificate"; }
chmod 0600 "$state/tls/key.pem"
chmod 0644 "$state/tls/ca.pem"
# The office's password at the provider: new for each run, in a file only
# root reads, never on a command line or in the output.
secret=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
(umask 077 && printf '%s\n' "$secret" >"$state/provider-password")
provider_login=buero@provider.example

# start_server NAME DESCRIPTION COMMAND...: runs it in the background, its
# pid in NAME.pid, until it wrote its port to NAME.port.
start_server() {
    local name=$1 what=$2
    shift 2
    "$@" >"$state/$name.log" 2>&1 &
    local pid=$!
    echo "$pid" >"$state/$name.pid"
    for _ in $(seq 150); do
        [[ -s $state/$name.port ]] && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$state/$name.log" >&2; fail "$what did not start"; }
        sleep 0.1
    done
    fail "$what did not tell its port"
}
start_server isp "the provider's SMTP server" /usr/bin/python3 "$here/isp_smtp.py" "$state/isp" "$state/isp.port" \
    "$state/tls/ca.pem" "$state/tls/key.pem" "$provider_login" "$state/provider-password"
isp_pid=$(cat "$state/isp.pid")
isp_port=$(cat "$state/isp.port")
start_server pop "the provider's POP3 server" /usr/bin/python3 "$here/pop3_mailbox.py" "$state/pop.port" \
    "$state/tls/ca.pem" "$state/tls/key.pem" "$state/provider-password" \
    "buero=$state/pop/buero" "anna.schmidt=$state/pop/anna.schmidt"
pop_pid=$(cat "$state/pop.pid")
pop_port=$(cat "$state/pop.port")

account_step=$(block 1 "the gateway's account")
register_step=$(block 2 "the gateway user's registration")
workstation_setting=$(block 3 "PARCELO_GATEWAY_USER")
gateway_conf=$(block 4 "gateway.conf")
main_cf=$(block 5 "main.cf")
master_cf=$(block 6 "master.cf")
fetchmail_home=$(block 7 "fetchmail's directory")
fetchmail_multidrop=$(block 8 "the collecting mailbox's fetchmailrc")
fetchmail_singledrop=$(block 9 "one user's fetchmailrc")
fetchmail_cron=$(block 10 "fetchmail's cron line")
relay_cf=$(block 11 "the relay host")
relay_tls_cf=$(block 12 "the relay host's TLS and password lines")
sasl_passwd=$(block 13 "sasl_passwd")
sasl_steps=$(block 14 "sasl_passwd's mode and postmap")
msmtprc=$(block 15 "msmtprc")
msmtprc_steps=$(block 16 "msmtprc's owner and mode")
msmtp_setting=$(block 17 "gateway.conf's msmtp line")
service_env=$(block 18 "/etc/default/parcelo-gateway")
service_dropin=$(block 19 "the service's drop-in")
[[ $account_step == useradd\ * ]] || fail "docs/DEPLOY.md: the gateway's account is not made with useradd: $account_step"
[[ $register_step == "$state/bin/parcelo-admin "* ]] || fail "docs/DEPLOY.md: the registration is no parcelo-admin line"
[[ $master_cf == parcelo*pipe*argv=* ]] || fail "docs/DEPLOY.md: the master.cf block is no pipe transport"
[[ $fetchmail_multidrop == poll\ * && $fetchmail_singledrop == poll\ * ]] || fail "docs/DEPLOY.md: the fetchmailrc blocks are no poll lines"
[[ $relay_tls_cf == *smtp_sasl_auth_enable* ]] || fail "docs/DEPLOY.md: block 12 is not the relay host's password lines"
[[ $service_dropin == "[Service]"* ]] || fail "docs/DEPLOY.md: the drop-in is no [Service] section"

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
(umask 077 && with_secret "$msmtprc" >"$state/etc/msmtprc")
eval "$msmtprc_steps" || fail "the guide's steps failed: $msmtprc_steps"
[[ $(stat -c '%a %U' "$state/etc/msmtprc") == "600 $account" ]] ||
    fail "msmtprc is not the gateway's account's alone: $(stat -c '%A %U:%G' "$state/etc/msmtprc")"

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
    echo "# The guide's lines."
    printf '%s\n' "$main_cf" "$relay_cf" "$relay_tls_cf"
} >"$conf/main.cf"
# The password's table, as the guide makes it: root's alone.
(umask 077 && with_secret "$sasl_passwd" >"$conf/sasl_passwd")
export MAIL_CONFIG=$conf
(eval "$sasl_steps") >"$state/postmap.log" 2>&1 || { cat "$state/postmap.log" >&2; fail "the guide's steps failed: $sasl_steps"; }
for f in "$conf/sasl_passwd" "$conf/sasl_passwd.db"; do
    [[ $(stat -c '%a %U' "$f") == "600 root" ]] || fail "$f is not root's alone: $(stat -c '%A %U:%G' "$f")"
done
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
# as_gateway COMMAND...: as the gateway's account, with its groups, as
# systemd's User= and cron run it.
as_gateway() { /usr/bin/setpriv --reuid="$account" --regid="$(id -g "$account")" --init-groups "$@"; }
gateway_send_as_account() { # CONFIG: as gateway_send, as the gateway's account (msmtp reads its own file only)
    (umask 007 && set -a && eval "$service_env" &&
        exec /usr/bin/setpriv --reuid="$account" --regid="$(id -g "$account")" --init-groups \
            "$state/bin/parcelo-gateway" --config "$1" send)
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

echo "-- one message to two users of the office, one of them postmaster@, reaches both"
/usr/sbin/sendmail -oi -f kunde@example.org "john@$domain" "postmaster@$domain" <<'EOF'
From: Kunde <kunde@example.org>
To: john@buero.example, postmaster@buero.example
Subject: An beide

Hallo zusammen
EOF
wait_for 30 "the message to two users did not arrive in JOHN's mailbox" listed JOHN "An beide"
wait_for 30 "the message to postmaster@ did not arrive in the mailbox the guide's table names" listed ANNA "An beide"
rm -f "$(record_of JOHN "An beide")" "$(record_of ANNA "An beide")"
pass "one message to john@ and postmaster@: both mailboxes list it"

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

# --- incoming through fetchmail -------------------------------------------------------

echo "-- fetchmail, by the guide's cron line: the provider's mailboxes into the users'"
# The provider's mailboxes: the office's collecting one, each message's
# envelope recipient in the header the guide's line names, its To: a list's
# address (so only the envelope tells whose it is); ANNA's own, whose
# messages name her address at the provider only, so that only the
# guide's local name (an address of the table) makes them hers.
provider_message() { # FILE ENVELOPE-HEADER ENVELOPE-RECIPIENT TO SUBJECT
    printf '%s: %s\nFrom: Kunde <kunde@example.org>\nTo: %s\nSubject: %s\nMessage-ID: <%s@example.org>\n\nText von %s\n' \
        "$2" "$3" "$4" "$5" "${1##*/}" "$5" >"$1"
}
envelope=$(sed -n 's/.*envelope "\([^"]*\)".*/\1/p' <<<"$fetchmail_multidrop")
[[ -n $envelope ]] || fail "docs/DEPLOY.md: the collecting mailbox's fetchmailrc names no envelope header"
list_address="Kundenliste <liste@lists.example>"
provider_message "$state/pop/buero/0001.eml" "$envelope" "john@$domain" "$list_address" "Abgeholt fuer John"
provider_message "$state/pop/buero/0002.eml" "$envelope" "niemand@$domain" "$list_address" "Abgeholt fuer niemand"
provider_message "$state/pop/buero/0003.eml" "$envelope" "bernd@$domain" "$list_address" "Abgeholt fuer Bernd"
provider_message "$state/pop/buero/0004.eml" "$envelope" "anna@$domain" "$list_address" "Abgeholt fuer Anna"
# A copy without the envelope header: fetchmail finds the office's
# recipients in To: and hands them over together.
provider_message "$state/pop/buero/0005.eml" X-Kein-Umschlag "-" "john@$domain, anna@$domain" "Abgeholt fuer zwei"
provider_message "$state/pop/anna.schmidt/0001.eml" Delivered-To anna.schmidt@mail.provider.example \
    anna.schmidt@mail.provider.example "Aus Annas Postfach"
for n in $(seq -w 1 999); do
    printf '"01-01-27","JOHN","Alt %s","Text"\r\n' "$n" >"$po/BERND/EMAIL$n.YMM"
done
eval "$fetchmail_home" || fail "the guide's step failed: $fetchmail_home"
rcfile=$state/fetchmail/.fetchmailrc
(umask 077 && { with_secret "$fetchmail_multidrop"; with_secret "$fetchmail_singledrop"; } >"$rcfile")
chown "$account" "$rcfile"
# The cron line: five time fields, the account, the command (run by
# /bin/sh with cron's environment).
read -r _ _ _ _ _ cron_user cron_command <<<"$fetchmail_cron"
[[ $cron_user == "$account" ]] || fail "docs/DEPLOY.md: the cron line does not run as the gateway's account: $fetchmail_cron"
fetch() { # one run of the cron line; fetchmail's exit code 1 is "no mail"
    local status=0
    as_gateway env -i PATH=/usr/bin:/bin SHELL=/bin/sh LOGNAME="$account" \
        HOME="$(getent passwd "$account" | cut -d: -f6)" /bin/sh -c "$cron_command" >>"$state/fetchmail.log" 2>&1 ||
        status=$?
    ((status <= 1)) || { cat "$state/fetchmail.log" "$state/pop.log" >&2; fail "fetchmail ended with $status"; }
}
pop_left() { (cd "$state/pop/$1" && ls -- *.eml 2>/dev/null | tr '\n' ' '); }
fetch
for want in "JOHN|Abgeholt fuer John" "ANNA|Abgeholt fuer Anna" "ANNA|Aus Annas Postfach" \
    "JOHN|Abgeholt fuer zwei" "ANNA|Abgeholt fuer zwei"; do
    listed "${want%%|*}" "${want#*|}" ||
        { cat "$state/fetchmail.log" >&2; fail "fetchmail: \"${want#*|}\" is not in ${want%%|*}'s mailbox: $(listing "${want%%|*}")"; }
done
! listed BERND "Abgeholt fuer Bernd" || fail "fetchmail: a message went into the full mailbox"
# Taken: removed at the provider; refused (EX_NOUSER, EX_TEMPFAIL): kept there.
[[ $(pop_left buero) == "0002.eml 0003.eml " ]] ||
    fail "fetchmail: the collecting mailbox holds $(pop_left buero), not the two the gateway refused"
[[ -z $(pop_left anna.schmidt) ]] || fail "fetchmail: ANNA's own mailbox still holds $(pop_left anna.schmidt)"
rm "$po/BERND/EMAIL500.YMM"
fetch
listed BERND "Abgeholt fuer Bernd" || { cat "$state/fetchmail.log" >&2; fail "fetchmail: the kept message did not arrive once BERND's mailbox had room"; }
[[ $(pop_left buero) == "0002.eml " ]] || fail "fetchmail: after the second run the mailbox holds $(pop_left buero)"
((n = $(listing JOHN | grep -c 'Abgeholt fuer John'), n == 1)) || fail "fetchmail delivered John's message $n times"
rm -f "$po"/BERND/EMAIL*
pass "fetchmail as $account: multidrop and single-drop delivered and removed; unknown id and full mailbox kept at the provider, the latter delivered at the next run"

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
chgrp "$group" "$msmtp_conf"
chmod 0640 "$msmtp_conf"
printf 'Direkt.\n' | "$driver_bin" "$po" ANNA wan kunde3@example.org "Über msmtp" >/dev/null
gateway_send_as_account "$msmtp_conf" >"$state/send.out" 2>&1 || { cat "$state/send.out" >&2; fail "parcelo-gateway send through msmtp failed"; }
isp_has kunde3@example.org || fail "msmtp did not hand the message to the provider: $(cat "$state/send.out")"
printf 'Geht nicht.\n' | "$driver_bin" "$po" ANNA wan refused-y@example.org "Abgewiesen" >/dev/null
status=0
gateway_send_as_account "$msmtp_conf" >"$state/send.out" 2>&1 || status=$?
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

echo "-- a wrong password of the office, through msmtp"
# A fault of the office, not of the message: msmtp ends with 77
# (EX_NOPERM) for a refused log-in, and the message waits in outgoing for
# the next run, without a notice to its sender.
wrong_rc=$state/etc/msmtprc-wrong
(umask 077 && sed "s/^password .*/password wrong-$RANDOM/" "$state/etc/msmtprc" >"$wrong_rc")
chown "$account" "$wrong_rc"
wrong_conf=$state/etc/gateway-wrong.conf
sed "s#$state/etc/msmtprc#$wrong_rc#" "$msmtp_conf" >"$wrong_conf"
chgrp "$group" "$wrong_conf"
chmod 0640 "$wrong_conf"
printf 'Bitte senden.\n' | "$driver_bin" "$po" ANNA wan kunde4@example.org "Passwort" >/dev/null
failures_before=$(cat "$state/isp/auth-failures" 2>/dev/null || echo 0)
status=0
gateway_send_as_account "$wrong_conf" >"$state/send.out" 2>&1 || status=$?
(($(cat "$state/isp/auth-failures" 2>/dev/null || echo 0) > failures_before)) ||
    fail "the provider was not asked with the wrong password: $(cat "$state/send.out")"
isp_has kunde4@example.org && fail "the provider took a message with the wrong password"
[[ $status -eq 75 ]] || fail "send ended with $status, not 75, for a wrong password: $(cat "$state/send.out")"
[[ -n $(ls "$po/outgoing"/EMAIL*.OGM 2>/dev/null) ]] ||
    fail "the message did not wait in outgoing after a wrong password: $(ls -R "$po/outgoing")"
! listed ANNA "Unzustellbar: Passwort" || fail "a wrong password of the office became a notice to the sender"
[[ -z $(ls "$po/outgoing/failed"/EMAIL*.OGM 2>/dev/null | xargs -r grep -l -a -F kunde4@example.org) ]] ||
    fail "the message went to outgoing/failed after a wrong password"
rm -f "$po"/outgoing/EMAIL*.OGM
pass "a wrong password through msmtp: refused by the provider, nothing sent, the message waits in outgoing (exit 75)"

echo "-- the service: the packaged unit with the guide's drop-in, run as its User with its UMask"
unit_file=$top/data/systemd/parcelo-gateway.service
units=$state/units
mkdir -p "$units/parcelo-gateway.service.d"
localize <"$unit_file" >"$units/parcelo-gateway.service"
printf '%s\n' "$service_dropin" >"$units/parcelo-gateway.service.d/override.conf"
# systemd-analyze verify works without systemd running; where it cannot
# (not installed, or a machine where it refuses even a unit that only runs
# /bin/true), the check is skipped, never failed.
verify() { # UNIT
    SYSTEMD_UNIT_PATH=$units: /usr/bin/systemd-analyze verify --man=no "$units/$1" 2>&1
}
printf '[Unit]\nDescription=probe\n\n[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$units/parcelo-probe.service"
if [[ ! -x /usr/bin/systemd-analyze ]]; then
    echo "skipped: systemd-analyze is not installed (package systemd): the drop-in is not verified"
elif ! probe=$(verify parcelo-probe.service) || [[ -n $probe ]]; then
    echo "skipped: systemd-analyze verify does not work on this machine: $(head -n3 <<<"$probe")"
else
    out=$(verify parcelo-gateway.service) || fail "systemd-analyze verify refuses the unit with the guide's drop-in: $out"
    [[ -z $out ]] || fail "systemd-analyze verify warns about the unit with the guide's drop-in: $out"
    # That the drop-in was read at all: a wrong key in it is named.
    printf 'Usre=%s\n' "$account" >>"$units/parcelo-gateway.service.d/override.conf"
    verify parcelo-gateway.service | grep -q "override.conf.*Usre" ||
        fail "systemd-analyze verify did not read the drop-in: $(verify parcelo-gateway.service)"
    printf '%s\n' "$service_dropin" >"$units/parcelo-gateway.service.d/override.conf"
    pass "systemd-analyze verify: the packaged unit with the guide's drop-in, clean"
fi
# The unit's ExecStart line as systemd runs it: the drop-in's User (with
# its groups) and UMask, the environment file; the test's configuration
# (msmtp as the sendmail) added, since the unit names none.
exec_start=$(sed -n 's/^ExecStart=//p' "$units/parcelo-gateway.service")
[[ $exec_start == "$state/bin/parcelo-gateway "* ]] || fail "the unit's ExecStart is not the gateway: $exec_start"
service_user=$(sed -n 's/^User=//p' <<<"$service_dropin")
# Without a UMask line the service gets systemd's default, 0022.
service_umask=$(sed -n 's/^UMask=//p' <<<"$service_dropin")
service_umask=${service_umask:-0022}
[[ $service_user == "$account" ]] || fail "the drop-in does not run the service as the gateway's account: $service_dropin"
read -r -a exec_words <<<"$exec_start"
printf 'Vom Dienst.\n' | "$driver_bin" "$po" ANNA wan kunde5@example.org "Vom Dienst" >/dev/null
printf 'Der Dienst kann nicht.\n' | "$driver_bin" "$po" ANNA wan refused-z@example.org "Dienst" >/dev/null
(umask "$service_umask" && set -a && eval "$service_env" &&
    exec /usr/bin/setpriv --reuid="$service_user" --regid="$(id -g "$service_user")" --init-groups \
        "${exec_words[0]}" --config "$msmtp_conf" "${exec_words[@]:1}") >"$state/service.out" 2>&1 &
service_pid=$!
echo "$service_pid" >"$state/service.pid"
# --watch: the first round runs at once; stopped with SIGTERM once it has
# done with both (no message and no claim left in outgoing), as systemctl
# stop does.
service_done() {
    isp_has kunde5@example.org && listed ANNA "Unzustellbar: Dienst" && [[ -z $(ls "$po/outgoing"/EMAIL* 2>/dev/null) ]]
}
wait_for 60 "the service's first round did not send both: $(cat "$state/service.out")" service_done
kill -TERM "$service_pid"
status=0
wait "$service_pid" || status=$?
service_pid=''
[[ $status -eq 0 ]] || fail "the service ended with $status on SIGTERM: $(cat "$state/service.out")"
grep -q -a -F "Der Dienst kann nicht." "$po/outgoing/failed"/EMAIL* ||
    fail "the refused message is not in outgoing/failed: $(ls "$po/outgoing/failed")"
notice=$(record_of ANNA "Unzustellbar: Dienst")
# The group's modes: readable and writable by the group, nothing for others
# (UMask=0007), owned by the service's account.
[[ $(stat -c '%U %G' "$notice") == "$account $group" ]] || fail "the notice is not the service's: $(stat -c '%A %U:%G' "$notice")"
mode=$(stat -c '%a' "$notice")
((0$mode & 040 && !(0$mode & 007))) || fail "the notice has not the group's modes: $(stat -c '%A' "$notice")"
pass "the unit's ExecStart as $service_user with UMask $service_umask: sent through msmtp, the notice $(stat -c '%A %U:%G' "$notice")"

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

echo "-- the secret: in no output and no log"
if grep -r -D skip -l -F -f "$state/provider-password" "$state" --exclude=provider-password --exclude=sasl_passwd --exclude=sasl_passwd.db \
    --exclude=msmtprc --exclude=.fetchmailrc --exclude-dir=queue >"$state/secret-found" 2>/dev/null; then
    fail "the provider's password is written in: $(cat "$state/secret-found")"
fi
pass "the provider's password is only in the files that hold it, each root's or the account's alone"

echo "internet_mail: $passed passed, 0 failed"
