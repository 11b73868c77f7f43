#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The office of docs/DEPLOY.md, set up by the guide's own lines and used by two
# real users. The lines are read out of the guide (its indented blocks, section
# by section), so that this test breaks when the guide and the test part:
#
# - the file server: the guide's commands (group, users in it, the post
#   office's root, the outgoing directory, the bulletin board) run as they
#   are written, and its smb.conf section is the share of a private smbd
#   (scripts/smbshare.sh serve);
# - two Linux accounts with Samba passwords of their own, each with a mount of
#   their own made with their own credentials; the programs run as that
#   account (setpriv), with a HOME of its own. This machine's kernel may have
#   no SMB client, so each mount is smbnetfs (FUSE) with, on top of it, what
#   the guide's mount line makes the kernel's client show: bindfs with its
#   uid, gid, file_mode and dir_mode, which decide what the account may do
#   on the workstation (the server decides the rest);
# - what they do: register, cross delivery (parcelo-admin send), pick-up,
#   files sent along and replaced by the other user, archive and delete,
#   outgoing from both, parcelo-admin list and check; then that neither can
#   replace, rewrite or remove the bulletin board or the other's registry
#   file or directory, and that the bulletin board runs for both;
# - the workstation: the guide's steps, in the guide's order, on a scratch
#   workstation of this machine (its own group, mount point and credentials
#   file), ending in the guide's mount line as mount.cifs checks it
#   (-f, fake: the options, the group, the credentials file and the mount
#   point).
#
#   guide_two_users_share.sh PARCELO_ADMIN WORKSTATION_DRIVER
#
# Needs root (smbd, accounts); exits 77 (skipped) otherwise. Everything it
# makes (accounts, groups, the server, mounts) is removed at the end, and
# accounts a killed run left (named below, with the comment below) at the start.
set -euo pipefail

[[ $# -eq 2 ]] || {
    echo "usage: $0 PARCELO_ADMIN WORKSTATION_DRIVER" >&2
    exit 2
}
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: needs root (smbd and the test's accounts)"
    exit 77
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
guide=$top/docs/DEPLOY.md
source "$top/tests/support/guide-blocks.bash"
smbshare=$top/scripts/smbshare.sh

# The guide's names, and the test's in their place. The workstation has a
# group of its own, so that only the guide's own step can make it.
group=pguide
ws_group=pguide-ws
users=(pguide-anna pguide-bernd)
ids=(ANNA BERND)
names=("Muster, Anna" "Beispiel, Bernd")
comment="Parcelo guide test"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

state=''
# The test's accounts (by their comment), and its groups once they have no
# members left: those of this run, or of one that was killed.
remove_accounts() {
    local u g
    for u in "${users[@]}"; do
        if [[ $(getent passwd "$u" | cut -d: -f5) == "$comment" ]]; then
            userdel "$u" >/dev/null 2>&1 || true
        fi
    done
    for g in "$group" "$ws_group"; do
        if [[ $(getent group "$g") == "$g:"*":" ]]; then
            groupdel "$g" >/dev/null 2>&1 || true
        fi
    done
    return 0
}
views=()
cleanup() {
    local view
    for view in "${views[@]}"; do
        fusermount -u "$view" 2>/dev/null || fusermount -uz "$view" 2>/dev/null || true
    done
    if [[ -n $state ]]; then
        bash "$smbshare" stop "$state" >/dev/null 2>&1 || true
        rm -rf "$state"
    fi
    remove_accounts
}
trap cleanup EXIT
remove_accounts
for u in "${users[@]}"; do
    getent passwd "$u" >/dev/null && fail "an account $u that this test did not make is there"
done
for g in "$group" "$ws_group"; do
    getent group "$g" >/dev/null && fail "a group $g that this test did not make is there"
done

state=$(mktemp -d /tmp/parcelo-guide.XXXXXX)
chmod 0755 "$state" # the users reach their homes and the programs below it
server=$state/srv/parcelo

# --- reading the guide ----------------------------------------------------------

# A block with the guide's names put into this machine's: server paths, the
# group, the user (anna), the workstation's paths and group (for "ws").
localize() { # [ws USER]
    # The paths go in last, so that no name is put into them.
    if [[ ${1:-} == ws ]]; then
        sed -e "s#/etc/parcelo#@ETC@#g" -e "s#/srv/post#@MOUNT@#g" -e "s#//mailserver/#//127.0.0.1/#g" \
            -e "s/\\bparcelo\\b/$ws_group/g" -e "s/\\banna\\b/$2/g" \
            -e "s#@ETC@#$state/ws/etc/parcelo#g" -e "s#@MOUNT@#$state/ws/srv/post#g"
    else
        sed -e "s#/srv/parcelo#@SERVER@#g" -e "s/\\bparcelo\\b/$group/g" -e "s#@SERVER@#$server#g"
    fi
}

# Runs the lines of a block one by one as root, each once, or once per user
# where it names the guide's user. Only commands an administrator types
# while setting up; anything else is the guide having grown a step this test
# does not know yet.
run_block() { # TEXT
    local line u cmd
    while IFS= read -r line; do
        line=${line%%#*}
        [[ $line =~ [^[:space:]] ]] || continue
        read -r cmd _ <<<"$line"
        case $cmd in
        groupadd | usermod | install | printf | chmod | mount | findmnt) ;;
        *) fail "the guide's step is not one this test runs: $line" ;;
        esac
        if [[ $line =~ (^|[^[:alnum:]-])anna([^[:alnum:]-]|$) ]]; then
            for u in "${users[@]}"; do
                eval "${line//anna/$u}" || fail "the guide's step failed: ${line//anna/$u}"
            done
        else
            eval "$line" || fail "the guide's step failed: $line"
        fi
    done <<<"$1"
}

server_steps=$(guide_block "The share on the Samba server" 1 | localize)
share_section=$(guide_block "The share on the Samba server" 2 | localize)
outgoing_step=$(guide_block "Making the post office" 1 | localize)
board_step=$(guide_block "The bulletin board" 1 | localize)
ws_steps=$(guide_block "Mounting the share on a workstation" 1 | localize ws "${users[0]}")
fstab_line=$(guide_block "Mounting the share on a workstation" 2 | localize ws "${users[0]}")
ws_mount=$(guide_block "Mounting the share on a workstation" 3 | localize ws "${users[0]}")
for part in server_steps share_section outgoing_step board_step ws_steps fstab_line ws_mount; do
    [[ -n ${!part} ]] || fail "docs/DEPLOY.md: the block for $part is gone"
done
[[ $share_section == "["*"]"* ]] || fail "docs/DEPLOY.md: the smb.conf block does not begin with its [name]"

# --- the workstation, as the guide sets it up ----------------------------------

# mount MOUNTPOINT: mount.cifs checks the fstab line of that mount point
# without mounting; findmnt then has nothing to show.
ws_fstab=$state/ws/fstab
mount() {
    local source where type options
    read -r source where type options _ < <(awk -v m="$1" '$2 == m' "$ws_fstab")
    [[ $type == cifs ]] || fail "no cifs line for $1 in the guide's fstab line"
    local out
    out=$(mount.cifs "$source" "$where" -f -o "$options" 2>&1) ||
        fail "mount.cifs refuses the guide's mount line: $out"
}
findmnt() { :; }
command -v mount.cifs >/dev/null || fail "mount.cifs is not installed (package cifs-utils)"
mkdir -p "$state/ws"
useradd_test() { # USER
    useradd --system --no-create-home --home-dir "$state/home-$1" --shell /usr/sbin/nologin \
        --comment "$comment" "$1"
}
for u in "${users[@]}"; do
    useradd_test "$u"
done
run_block "$ws_steps"
printf '%s\n' "$fstab_line" >"$ws_fstab"
run_block "$ws_mount"
echo "workstation: the guide's steps and mount line pass mount.cifs"

# --- the file server, as the guide sets it up -----------------------------------

mkdir -p "$state/srv"
run_block "$server_steps"
run_block "$outgoing_step"
# The bulletin board: a stand-in that tells who ran it, with what, and where.
tavla=$state/tavla
cat >"$tavla" <<'EOF'
#!/bin/sh
printf '%s\n%s\n%s\n' "$(id -un)" "$*" "$(pwd)" >"$HOME/tavla.ran"
EOF
(cd "$state" && run_block "$board_step")
[[ -f $server/TAVLA.EXE ]] || fail "the guide's step did not install TAVLA.EXE"

printf '%s\n' "$share_section" >"$state/post.conf"
share_lines=$(bash "$smbshare" serve "$state" "$state/post.conf" "${users[@]}") || fail "the guide's share did not start"
declare -A office
while read -r u where; do
    office[$u]=$where
done <<<"$share_lines"

# What the guide's mount line shows of the share: every file and directory
# owned by uid and gid, with file_mode and dir_mode.
mount_option() { # USER NAME: the option NAME of the guide's mount line, for USER
    local options
    read -r _ _ _ options _ < <(guide_block "Mounting the share on a workstation" 2 | localize ws "$1")
    tr ',' '\n' <<<"$options" | sed -n "s/^$2=//p"
}
symbolic_mode() { # f|d MODE: MODE as bindfs's chmod-like terms for files or directories
    local kind=$1 mode=$((8#$2)) i b bits terms=() who=(u g o)
    for i in 0 1 2; do
        b=$(((mode >> (6 - 3 * i)) & 7)) bits=''
        ((b & 4)) && bits+=r
        ((b & 2)) && bits+=w
        ((b & 1)) && bits+=x
        [[ -n $bits ]] && terms+=("${who[i]}$kind+$bits")
    done
    local IFS=:
    echo "${terms[*]}"
}
command -v bindfs >/dev/null || fail "bindfs is not installed (package bindfs)"
for u in "${users[@]}"; do
    file_mode=$(mount_option "$u" file_mode) dir_mode=$(mount_option "$u" dir_mode)
    [[ $file_mode =~ ^0?[0-7]{3}$ && $dir_mode =~ ^0?[0-7]{3}$ ]] ||
        fail "the guide's mount line has no file_mode and dir_mode the test can read"
    perms=0000
    for term in "$(symbolic_mode f "$file_mode")" "$(symbolic_mode d "$dir_mode")"; do
        [[ -n $term ]] && perms+=":$term"
    done
    view=$state/ws-$u
    mkdir -p "$view"
    bindfs -u "$(mount_option "$u" uid)" -g "$(mount_option "$u" gid)" -p "$perms" \
        --create-as-mounter --chown-ignore --chgrp-ignore --chmod-ignore --xattr-none \
        -o allow_other,entry_timeout=0,attr_timeout=0,negative_timeout=0 "${office[$u]}" "$view" ||
        fail "bindfs could not show the share as the guide's mount does"
    views+=("$view")
    office[$u]=$view
done

# The programs, where every account may run them.
mkdir -p "$state/bin"
install -m 0755 "$1" "$state/bin/parcelo-admin"
install -m 0755 "$2" "$state/bin/workstation_driver"

for u in "${users[@]}"; do
    install -d -o "$u" -g "$u" -m 0700 "$state/home-$u"
done

# as USER CMD...: CMD as that account, on its own mount, in its own HOME.
as() {
    local u=$1
    shift
    # shellcheck disable=SC1003 # EMAH is the drive's root, P:\
    (cd "$state" && setpriv --reuid="$u" --regid="$(id -g "$u")" --init-groups \
        env -i HOME="$state/home-$u" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
        PARCELO_DRIVES="P=${office[$u]}" EMAH='P:\' "$@")
}
driver() { # USER ID COMMAND ARGS...
    local u=$1
    shift
    as "$u" "$state/bin/workstation_driver" "${office[$u]}" "$@"
}
admin() { # USER ARGS...
    local u=$1
    shift
    as "$u" "$state/bin/parcelo-admin" "$@"
}
owner_mode() { # PATH: owner and mode as the server's disk has them
    stat -c '%U %a' "$1"
}
anna=${users[0]} bernd=${users[1]}

# --- two users --------------------------------------------------------------------

for i in 0 1; do
    driver "${users[i]}" "${ids[i]}" register "${names[i]}" >/dev/null || fail "${ids[i]} could not register"
    [[ $(owner_mode "$server/${ids[i]}.USR") == "${users[i]} 640" ]] ||
        fail "${ids[i]}.USR is $(owner_mode "$server/${ids[i]}.USR"), not ${users[i]}'s rw-r-----"
    [[ $(owner_mode "$server/${ids[i]}") == "${users[i]} 2770" ]] ||
        fail "${ids[i]}'s directory is $(owner_mode "$server/${ids[i]}"), not rwxrws---"
done
echo "both registered"

# The share matches names without regard to case, as the guide's share does:
# another spelling of Anna's registry file, through Bernd's mount and read by
# a plain cat (the program finds any spelling by itself), is the same file.
[[ $(as "$bernd" cat "${office[$bernd]}/anna.usr" 2>&1) == "$(cat "$server/ANNA.USR")" ]] ||
    fail "the share told anna.usr from ANNA.USR: names must match without regard to case"

# Cross delivery and pick-up.
echo "Hallo Bernd" | admin "$anna" send --from ANNA --to "Beispiel, Bernd" --subject "Von Anna" ||
    fail "Anna could not send to Bernd"
echo "Hallo Anna" | admin "$bernd" send --from BERND --to "Muster, Anna" --subject "Von Bernd" ||
    fail "Bernd could not send to Anna"
[[ $(driver "$bernd" BERND pickup) == "picked EMAIL001.YMM" ]] || fail "Bernd did not pick up Anna's message"
[[ $(driver "$anna" ANNA pickup) == "picked EMAIL001.YMM" ]] || fail "Anna did not pick up Bernd's message"
admin "$bernd" list BERND | grep -q 'Muster, Anna.*Von Anna' || fail "Bernd's mailbox does not list Anna's message"
admin "$anna" list ANNA | grep -q 'Beispiel, Bernd.*Von Bernd' || fail "Anna's mailbox does not list Bernd's message"
echo "cross delivery and pick-up"

# Files sent along, each replaced by the other user's copy: the earlier copy
# belongs to the other account and has no group write.
attach_file() { # USER ID TEXT: the user sends Bericht.txt, holding TEXT, to Bernd
    printf '%s\r\n' "$3" >"$state/home-$1/Bericht.txt"
    chown "$1" "$state/home-$1/Bericht.txt"
    driver "$1" "$2" attach "C:${state//\//\\}\\home-$1\\Bericht.txt" BERND >/dev/null 2>&1
}
attach_file "$anna" ANNA "erste Fassung" || fail "Anna could not send Bernd a file"
[[ $(owner_mode "$server/BERND/Bericht.txt") == "$anna 640" ]] || fail "the file sent along is $(owner_mode "$server/BERND/Bericht.txt")"
attach_file "$bernd" BERND "zweite Fassung" || fail "Bernd's copy did not replace the file Anna sent"
[[ $(cat "$server/BERND/Bericht.txt") == $'zweite Fassung\r' ]] || fail "Bernd's copy is not what the file holds"
attach_file "$anna" ANNA "dritte Fassung" || fail "Anna's copy did not replace the file Bernd sent"
[[ $(cat "$server/BERND/Bericht.txt") == $'dritte Fassung\r' ]] || fail "Anna's copy is not what the file holds"
driver "$bernd" BERND delete Bericht.txt >/dev/null || fail "Bernd could not delete the file Anna sent"
[[ ! -e $server/BERND/Bericht.txt ]] || fail "the deleted file is still there"
echo "files sent along, replaced and deleted"

# Archive and delete, each of a message the other account wrote.
driver "$bernd" BERND archive EMAIL001.YMM >/dev/null || fail "Bernd could not archive Anna's message"
admin "$bernd" list BERND --archive | grep -q 'Von Anna' || fail "Bernd's archive does not list the message"
[[ -z $(admin "$bernd" list BERND) ]] || fail "the archived message is still in Bernd's mailbox"
driver "$anna" ANNA delete EMAIL001.YMM >/dev/null || fail "Anna could not delete Bernd's message"
[[ -z $(admin "$anna" list ANNA) ]] || fail "the deleted message is still in Anna's mailbox"
echo "archive and delete"

# The gateway's directory, from both.
printf 'Gruss von ANNA' | driver "$anna" ANNA wan "kunde@example.org" "Angebot" >/dev/null || fail "Anna could not write to outgoing"
printf 'Gruss von BERND' | driver "$bernd" BERND wan "lieferant@example.org" "Bestellung" >/dev/null || fail "Bernd could not write to outgoing"
[[ $(grep -l -a -e 'kunde@example.org' -e 'lieferant@example.org' "$server"/outgoing/*.OGM | wc -l) -eq 2 ]] ||
    fail "outgoing does not hold both messages: $(ls "$server/outgoing")"
echo "outgoing from both"

check_out=$(admin "$anna" check) || fail "parcelo-admin check finds faults: $check_out"

# --- the root: what nobody but the keeper may do ----------------------------------

# Each attempt runs as Bernd on his own mount and must be refused, leaving
# the server's file as it was. A control does the same to a file of his
# own, so a refusal is the root's rights and not a broken mount.
in_office() { # USER COMMAND: a shell command in the user's post office
    as "$1" sh -c "cd '${office[$1]}' && $2" >/dev/null 2>&1
}
before_board=$(md5sum <"$server/TAVLA.EXE") before_anna=$(md5sum <"$server/ANNA.USR")
while IFS='|' read -r what command; do
    [[ -n $what ]] || continue
    if in_office "$bernd" "$command"; then
        fail "Bernd could $what"
    fi
done <<'EOF'
rewrite the bulletin board|printf 'evil' > TAVLA.EXE
replace the bulletin board|printf 'evil' > EVIL.EXE && mv -f EVIL.EXE TAVLA.EXE
remove the bulletin board|rm -f TAVLA.EXE && ! test -e TAVLA.EXE
rename the bulletin board away|mv TAVLA.EXE TAVLA.OLD
rewrite Anna's registry file|printf '"Bernd"\r\n' > ANNA.USR
replace Anna's registry file|printf '"Bernd"\r\n' > FAKE.TXT && mv -f FAKE.TXT ANNA.USR
remove Anna's registry file|rm -f ANNA.USR && ! test -e ANNA.USR
rename Anna's registry file away|mv ANNA.USR ANNA.OLD
remove Anna's directory|rm -rf ANNA && ! test -e ANNA
rename Anna's directory away|mv ANNA ANNA.OLD
EOF
[[ $(md5sum <"$server/TAVLA.EXE") == "$before_board" ]] || fail "the bulletin board changed"
[[ $(md5sum <"$server/ANNA.USR") == "$before_anna" ]] || fail "Anna's registry file changed"
[[ -d $server/ANNA ]] || fail "Anna's directory is gone"
rm -f "$server/EVIL.EXE" "$server/FAKE.TXT"
in_office "$bernd" "printf x > MINE.TXT && printf y > MINE.NEW && mv -f MINE.NEW MINE.TXT && rm MINE.TXT" ||
    fail "Bernd cannot replace and remove a file of his own in the root: the refusals above prove nothing"
echo "only the keeper changes the bulletin board, and nobody another user's registry file or directory"

# What the sticky root costs, as the guide says: a registration that Bernd's
# workstation left half done (its reservation, two hours old) keeps Anna's
# workstation from registering that id, until the keeper repairs the post
# office on the server; so does a registry file of his that names nobody.
in_office "$bernd" "mkdir CARL.YTU" || fail "Bernd could not reserve an id"
touch -d '2 hours ago' "$server/CARL.YTU"
if driver "$anna" CARL register "Neu, Carl" >/dev/null 2>&1; then
    fail "Anna's workstation removed Bernd's reservation in the root"
fi
# shellcheck disable=SC1003
(umask 007 && PARCELO_DRIVES="P=$server" EMAH='P:\' "$state/bin/parcelo-admin" check --repair >/dev/null) ||
    fail "the keeper's parcelo-admin check --repair failed"
[[ ! -e $server/CARL.YTU ]] || fail "the keeper's repair left the stale reservation"
driver "$anna" CARL register "Neu, Carl" >/dev/null || fail "the id could not be registered after the repair"
# An empty registry file of Bernd's names nobody, but only he or the keeper
# may replace it.
in_office "$bernd" ": > DORA.USR" || fail "Bernd could not create a registry file"
if driver "$anna" DORA register "Neu, Dora" >/dev/null 2>&1; then
    fail "Anna's workstation replaced Bernd's registry file"
fi
[[ ! -s $server/DORA.USR ]] || fail "Bernd's empty registry file was written"
echo "a stale registration or an empty registry file blocks its id until the keeper clears it"

# The bulletin board runs for both, as the program starts it: the post
# office's own TAVLA.EXE, executable (access X_OK), with KVX and the id, in
# the post office.
for i in 0 1; do
    u=${users[i]}
    as "$u" sh -c "cd '${office[$u]}' && test -x TAVLA.EXE && exec ./TAVLA.EXE KVX${ids[i]}" ||
        fail "the bulletin board does not start for ${ids[i]}"
    [[ $(cat "$state/home-$u/tavla.ran") == "$u"$'\n'"KVX${ids[i]}"$'\n'"${office[$u]}" ]] ||
        fail "the bulletin board ran for ${ids[i]} as: $(cat "$state/home-$u/tavla.ran")"
done
echo "the bulletin board starts for both"

echo "passed: the guide's office, two users"
