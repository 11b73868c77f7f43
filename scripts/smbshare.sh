#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real SMB network share on this machine, for the tests that must show that
# delivery stays safe where post offices actually live.
#
#   scripts/smbshare.sh start DIR   prints the directory inside the mount where
#                                   a test puts its post office
#   scripts/smbshare.sh attach DIR  mounts the running share a second time
#                                   (DIR/mnt2, another workstation) and prints
#                                   the same directory as seen from there
#   scripts/smbshare.sh serve DIR CONF USER...
#                                   serves the share whose section CONF holds
#                                   (one "[name]" section, its path on this
#                                   machine) to the Linux users USER..., each
#                                   with a Samba password of its own, mounts it
#                                   once per user with that user's credentials
#                                   (DIR/mnt-USER, one workstation each) and
#                                   prints a line "USER DIRECTORY" per user
#   scripts/smbshare.sh stop DIR    unmounts and stops everything; idempotent
#
# A private Samba server (smbd only) serves DIR/share as the share "parcelo" on
# 127.0.0.1, on a port of its own (4450 or the next free one), so it never meets
# a system Samba. smbnetfs mounts it through FUSE at DIR/mnt; the share is then
# DIR/mnt/127.0.0.1:PORT/parcelo. Everything the two keep - configuration,
# password, locks, state, logs, pid files - lives under DIR; HOME points at
# DIR/home while smbnetfs runs, so its ~/.smb is private as well.
#
# The server behaves like a Windows file server: names match without regard to
# case and keep the case they were created with. The mount caches nothing the
# kernel or smbnetfs would otherwise keep (names, attributes, failed look-ups),
# so a second process sees what the server sees. Needs root: smbd does.
set -euo pipefail

share_name=parcelo
first_port=4450
last_port=4499

die() {
    echo "smbshare: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start DIR | attach DIR | serve DIR CONF USER... | stop DIR" >&2
    exit 2
}

[[ $# -ge 2 ]] || usage
action=$1
dir=$(realpath -m -- "$2")
shift 2
[[ $action == serve ]] || [[ $# -eq 0 ]] || usage
# The directory goes into smb.conf, smbnetfs.conf and the mount table
# unquoted or in quotes; keep it to characters all three take as they are.
[[ "$dir" =~ ^/[A-Za-z0-9._/+-]*$ ]] || die "DIR must be a path of letters, digits and ._+- only: $dir"

conf=$dir/smb.conf
sambadir=$dir/samba
rundir=$dir/run
home=$dir/home
mnt=$dir/mnt
mnt2=$dir/mnt2
# The share's directory on this machine: DIR/share, or serve's CONF's path.
share_path=$dir/share

# --- processes and the mount ---------------------------------------------------

# True when PID is alive and its command line names WHAT (our own config or
# mount point), so a pid file left behind never leads to a stranger's process.
ours() {
    local pid=$1 what=$2 args=()
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    mapfile -d '' -t args 2>/dev/null </proc/"$pid"/cmdline || return 1
    [[ " ${args[*]} " == *"$what"* ]]
}

# True while our child PID runs (not yet exited; a zombie counts as gone).
# Asked by state, not by command line: right after the fork the child is
# still this script until it has exec'd.
alive() {
    local stat rest state
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    rest=${stat##*) }
    read -r state _ <<<"$rest"
    [[ $state != Z && $state != X ]]
}

# Processes of the group PGID (smbd, samba-dcerpcd and smbnetfs each lead
# their own) whose command line names WHAT. Asked of every process rather
# than of the leader alone, since workers outlive a leader that was killed.
group_members() {
    local pgid=$1 what=$2 p stat rest
    [[ "$pgid" =~ ^[0-9]+$ ]] || return 0
    for p in /proc/[0-9]*; do
        read -r stat 2>/dev/null <"$p/stat" || continue
        rest=${stat##*) }          # after "pid (comm) ": state ppid pgrp ...
        read -r _ _ pgrp _ <<<"$rest"
        [[ "$pgrp" == "$pgid" ]] && ours "${p#/proc/}" "$what" && echo "${p#/proc/}"
    done
    return 0
}

# Stops the group whose leader's pid is in PIDFILE: TERM, then KILL after a
# few seconds.
stop_group() {
    local pidfile=$1 what=$2 pgid i pids
    [[ -f "$pidfile" ]] || return 0
    pgid=$(head -n1 "$pidfile" 2>/dev/null || true)
    pids=$(group_members "$pgid" "$what")
    if [[ -n "$pids" ]]; then
        # shellcheck disable=SC2086 # one pid per word
        kill -TERM $pids 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            pids=$(group_members "$pgid" "$what")
            [[ -z "$pids" ]] && break
            sleep 0.1
        done
        # shellcheck disable=SC2086
        [[ -n "$pids" ]] && { kill -KILL $pids 2>/dev/null || true; }
    fi
    rm -f "$pidfile"
}

# Samba programs still running on our config: RPC daemons that left their group.
stop_stragglers() {
    local p pid comm
    for p in /proc/[0-9]*; do
        pid=${p#/proc/}
        read -r comm 2>/dev/null <"$p/comm" || continue
        case $comm in
        smbd* | samba-* | rpcd_* | cleanupd) ;;
        *) continue ;;
        esac
        if ours "$pid" "$conf"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
}

mounted() {
    awk -v m="$1" '$5 == m { found = 1 } END { exit !found }' /proc/self/mountinfo
}

unmount() {
    local where=$1 tool
    mounted "$where" || return 0
    for tool in fusermount3 fusermount; do
        command -v "$tool" >/dev/null || continue
        "$tool" -u "$where" 2>/dev/null && return 0
        # Busy (a shell or test still inside): detach it now, it goes when freed.
        "$tool" -uz "$where" 2>/dev/null && return 0
    done
    umount "$where" 2>/dev/null || umount -l "$where" 2>/dev/null || true
    mounted "$where" && die "cannot unmount $where"
    return 0
}

do_stop() {
    local where name
    for where in "$mnt" "$mnt2" "$dir"/mnt-*; do
        case $where in
        "$mnt") name=smbnetfs ;;
        "$mnt2") name=smbnetfs2 ;;
        *) [[ -d $where ]] || continue; name=smbnetfs-${where##*/mnt-} ;;
        esac
        unmount "$where"
        stop_group "$rundir/$name.pid" "$where"
        # A dead smbnetfs leaves a mount that answers "Transport endpoint is
        # not connected"; the mount table lists it until it is unmounted.
        unmount "$where"
    done
    stop_group "$rundir/smbd.pid" "$conf"
    stop_group "$sambadir/run/samba-dcerpcd.pid" "$conf"
    stop_stragglers
}

# --- installing ----------------------------------------------------------------

# shellcheck source-path=SCRIPTDIR source=packages.bash
source "$(dirname "${BASH_SOURCE[0]}")/packages.bash"

install_missing() {
    local wanted=(samba smbnetfs)
    # smbnetfs is built on libfuse 2, which mounts by itself as root but needs
    # fusermount to unmount cleanly; fuse3's fusermount3 serves as well.
    package_installed fuse || package_installed fuse3 || wanted+=(fuse3)
    # stdout carries the share's directory: the installer's talk goes to stderr.
    install_packages "${wanted[@]}" >&2 || die "installing ${wanted[*]} failed"
}

# --- starting ------------------------------------------------------------------

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Shows the end of the logs, stops what was started and fails.
fail() {
    echo "smbshare: $*" >&2
    local f
    for f in "$sambadir/log/smbd.out" "$sambadir/log/log.smbd" "$dir"/smbnetfs*.out "$dir"/smbnetfs*.log; do
        [[ -s "$f" ]] || continue
        echo "--- $f" >&2
        tail -n 15 "$f" >&2
    done
    if [[ -n "${attaching:-}" ]]; then
        unmount "$mnt2" || true
        stop_group "$rundir/smbnetfs2.pid" "$mnt2"
        unmount "$mnt2" || true
    else
        do_stop || true
    fi
    exit 1
}

write_server_conf() {
    cat >"$conf" <<EOF
# Private Samba server for the network-share tests; written by smbshare.sh.
[global]
    server role = standalone server
    interfaces = 127.0.0.1
    bind interfaces only = yes
    smb ports = $port
    disable netbios = yes
    workgroup = PARCELO
    lock directory = $sambadir/lock
    state directory = $sambadir/state
    cache directory = $sambadir/cache
    pid directory = $sambadir/run
    private dir = $sambadir/private
    ncalrpc dir = $sambadir/ncalrpc
    binddns dir = $sambadir/bind-dns
    log file = $sambadir/log/log.%m
    max log size = 1000
    passdb backend = tdbsam:$sambadir/private/passdb.tdb
    map to guest = never
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    usershare max shares = 0
EOF
    if [[ -n ${share_conf:-} ]]; then
        echo >>"$conf"
        cat "$share_conf" >>"$conf"
        return 0
    fi
    cat >>"$conf" <<EOF

[$share_name]
    path = $share_path
    read only = no
    valid users = $user
    # What a Windows file server does: case-blind look-up, case kept.
    case sensitive = no
    preserve case = yes
    short preserve case = yes
    create mask = 0644
    directory mask = 0755
    map archive = no
EOF
}

# The client's configuration in HOME/.smb, with the credentials of USER.
write_client_conf() {
    local home=$1 user=$2
    mkdir -p "$home/.smb"
    # libsmbclient inside smbnetfs reads this instead of the system's smb.conf.
    cat >"$home/.smb/smb.conf" <<EOF
[global]
    workgroup = PARCELO
    disable netbios = yes
    client min protocol = SMB2
    lock directory = $home/.smb/lock
    state directory = $home/.smb/state
    cache directory = $home/.smb/cache
    private dir = $home/.smb/private
EOF
    # neg_cache "false" deadlocks smbnetfs 0.6.3 while it starts (it flushes
    # the cache under a lock it already holds); the shortest timeout does the
    # same job. Without use_libsecret it would wait for a desktop keyring.
    # smbnetfs reports no free space unless told a figure (in 4 KiB pages);
    # give it what the server's disk has now.
    local free_kib
    free_kib=$(df -Pk "$share_path" | awk 'NR == 2 { print $4 }')
    cat >"$home/.smb/smbnetfs.conf" <<EOF
use_libsecret        "false"
smb_query_browsers   "false"
neg_cache_timeout    1
config_update_period 0
free_space_size      $((free_kib / 4))
log_file             "$dir/smbnetfs${home#"$dir"/home}.log"
include              "smbnetfs.auth"
EOF
    (
        umask 077
        printf 'auth "%s" "%s"\n' "$user" "$(cat "$(password_file "$user")")" >"$home/.smb/smbnetfs.auth"
    )
}

# DIR/password for the calling user of start, DIR/password-USER for those of
# serve; made once, kept across starts.
password_file() {
    if [[ -n ${share_conf:-} ]]; then
        echo "$dir/password-$1"
    else
        echo "$dir/password"
    fi
}

# Starts smbd on a free port with the users USER..., each with the password
# in its password file (made when missing).
start_server() {
    [[ $(id -u) -eq 0 ]] || die "must run as root (smbd needs it)"
    install_missing
    local tool
    for tool in smbd smbpasswd smbnetfs; do
        command -v "$tool" >/dev/null || die "$tool is not installed"
    done

    do_stop
    mkdir -p "$share_path" "$rundir" "$sambadir"/{lock,state,cache,run,private,ncalrpc,bind-dns,log}
    rm -f "$dir"/smbnetfs*.out "$dir"/smbnetfs*.log "$sambadir/log/smbd.out"
    local u pwfile
    for u in "$@"; do
        pwfile=$(password_file "$u")
        if [[ ! -s "$pwfile" ]]; then
            (
                umask 077
                head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24 >"$pwfile"
            )
        fi
    done

    # Two starts at once would pick the same free port, and the loser would
    # find the winner's smbd listening there. Hold a machine-wide lock until
    # ours listens; the daemons must not inherit it (9>&-).
    exec 9>"${TMPDIR:-/tmp}/parcelo-smbshare.lock"
    flock -w 60 9 || die "another smbshare.sh start holds ${TMPDIR:-/tmp}/parcelo-smbshare.lock"
    port=
    local p
    for ((p = first_port; p <= last_port; p++)); do
        port_in_use "$p" || { port=$p; break; }
    done
    [[ -n "$port" ]] || die "no free port in $first_port-$last_port on 127.0.0.1"
    write_server_conf
    local pw
    for u in "$@"; do
        pw=$(cat "$(password_file "$u")")
        printf '%s\n%s\n' "$pw" "$pw" | smbpasswd -c "$conf" -s -a "$u" >/dev/null 2>"$sambadir/log/smbpasswd.err" ||
            fail "smbpasswd failed for $u: $(cat "$sambadir/log/smbpasswd.err")"
    done

    # setsid: smbd and its children form one group that stop ends as a whole.
    setsid smbd --foreground --no-process-group -s "$conf" </dev/null >"$sambadir/log/smbd.out" 2>&1 9>&- &
    local smbd_pid=$!
    echo "$smbd_pid" >"$rundir/smbd.pid"
    local i
    for ((i = 0; i < 100; i++)); do
        alive "$smbd_pid" || fail "smbd stopped while starting"
        port_in_use "$port" && break
        sleep 0.1
    done
    port_in_use "$port" || fail "smbd does not listen on 127.0.0.1:$port"
    exec 9>&-
}

do_start() {
    user=$(id -un)
    start_server "$user"
    write_client_conf "$home" "$user"
    mount_client "$mnt" smbnetfs "$home"
}

# The share of CONF, one mount per user, as the users' own workstations.
do_serve() {
    [[ $# -ge 1 ]] || usage
    share_conf=$(realpath -- "$1")
    shift
    [[ $# -ge 1 ]] || usage
    [[ -f $share_conf ]] || die "no share section in $share_conf"
    share_name=$(sed -n 's/^ *\[\(.*\)\] *$/\1/p' "$share_conf" | head -n1)
    share_path=$(sed -n 's/^ *path *= *//p' "$share_conf" | head -n1)
    [[ -n $share_name && -n $share_path ]] || die "$share_conf holds no [name] section with a path"
    local u
    for u in "$@"; do
        [[ "$u" =~ ^[a-z_][a-z0-9_-]*$ ]] || die "not a user name: $u"
        id -u "$u" >/dev/null 2>&1 || die "no such user: $u"
    done
    start_server "$@"
    for u in "$@"; do
        write_client_conf "$dir/home-$u" "$u"
        echo "$u $(mount_client "$dir/mnt-$u" "smbnetfs-$u" "$dir/home-$u")"
    done
}

# Mounts the share with smbnetfs at MNT (pid file NAME.pid), with the client
# configuration in HOME, and prints the share's directory once a file written
# there has reached the server's disk.
mount_client() {
    local where=$1 name=$2 home=$3 i
    mkdir -p "$where"
    # Zero timeouts: the kernel asks smbnetfs again for every name and
    # attribute instead of keeping them for a second. hard_remove: a file
    # removed while open goes at once rather than lingering as .fuse_hidden*,
    # which a listing would show.
    HOME=$home setsid smbnetfs "$where" -f \
        -o entry_timeout=0,attr_timeout=0,negative_timeout=0,hard_remove,allow_other \
        </dev/null >"$dir/$name.out" 2>&1 9>&- &
    local client_pid=$!
    echo "$client_pid" >"$rundir/$name.pid"

    local office=$where/127.0.0.1:$port/$share_name
    local probe=.smbshare-probe-$$
    for ((i = 0; i < 150; i++)); do
        alive "$client_pid" || fail "smbnetfs stopped while starting"
        if mounted "$where" && (: >"$office/$probe") 2>/dev/null && [[ -e "$share_path/$probe" ]]; then
            rm -f "$office/$probe"
            echo "$office"
            return 0
        fi
        sleep 0.1
    done
    fail "the share does not answer through $office"
}

# A second client of the running share, as a second workstation would be: its
# own smbnetfs and its own SMB connection.
do_attach() {
    [[ $(id -u) -eq 0 ]] || die "must run as root"
    ours "$(cat "$rundir/smbd.pid" 2>/dev/null)" "$conf" || die "no share is running in $dir"
    if mounted "$mnt2"; then
        ours "$(cat "$rundir/smbnetfs2.pid" 2>/dev/null)" "$mnt2" && die "$mnt2 is already attached"
        unmount "$mnt2" # left by a client that died
    fi
    port=$(sed -n 's/^ *smb ports = //p' "$conf")
    [[ -n "$port" ]] || die "cannot read the port from $conf"
    attaching=1
    mount_client "$mnt2" smbnetfs2 "$home"
}

case $action in
start) do_start ;;
attach) do_attach ;;
serve) do_serve "$@" ;;
stop) do_stop ;;
*) usage ;;
esac
