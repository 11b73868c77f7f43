# SPDX-License-Identifier: MIT
# Installs Debian packages for the scripts: only those that are missing, as
# root or through sudo, and without failing at once when another package
# manager (an unattended upgrade at boot, a second script) holds apt's locks.
# Sourced by setup.sh and smbshare.sh, not run.
#
#   install_packages PKG...   installs those of PKG that are not installed
#   package_installed PKG     true when PKG is installed
#
# PARCELO_APT_LOCK_TIMEOUT: how many seconds to wait for the locks in all
# (default 600).
#
# apt-get waits for dpkg's locks when told to (DPkg::Lock::Timeout), but apt
# 2.6 waits for no other lock: `apt-get update` fails at once while another
# process holds /var/lib/apt/lists/lock, and `apt-get install` while one holds
# /var/cache/apt/archives/lock. Such runs are tried again until the time is up.
# The locks are fcntl locks, which flock(1) neither takes nor sees.

apt_lock_timeout=${PARCELO_APT_LOCK_TIMEOUT:-600}

package_installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]
}

# as_root CMD...: runs CMD as root, through sudo unless this is root already.
as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    else
        sudo "$@"
    fi
}

# apt_get ARGS...: apt-get ARGS, waiting for the locks. Its own output goes to
# stdout as it comes; its error output is held back until it is known whether
# the run failed on a lock (and is tried again) or for good. The first try
# does not wait, so that a held lock is named once; later tries leave the wait
# for dpkg's locks to apt-get itself.
apt_get() {
    local deadline=$((SECONDS + apt_lock_timeout)) err status lock_wait=0 noted=
    err=$(mktemp)
    while :; do
        status=0
        # sudo resets the environment, so the settings go through env. The C
        # messages make the lock failure recognisable in every locale.
        as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
            apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$err" || status=$?
        if [[ $status -eq 0 ]] || ! grep -q "Could not get lock" "$err" || ((SECONDS >= deadline)); then
            cat "$err" >&2
            rm -f "$err"
            return "$status"
        fi
        if [[ -z $noted ]]; then
            echo "$(grep -m1 "Could not get lock" "$err" | sed 's/^E: //'): waiting for it," \
                "up to $apt_lock_timeout seconds in all" >&2
            noted=1
        fi
        sleep 2
        lock_wait=$((deadline > SECONDS ? deadline - SECONDS : 0))
    done
}

install_packages() {
    local missing=() p
    for p in "$@"; do
        package_installed "$p" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0

    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null; then
        echo "Please run as root or install sudo." >&2
        return 1
    fi
    apt_get update -qq || return
    apt_get install -y -qq --no-install-recommends "${missing[@]}" || return
}
