#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures how a mounted share behaves where delivery depends on it.

    python3 tests/store/smb/probe.py OFFICE [SECOND [SERVERDIR]]

OFFICE is a directory on the share (what `scripts/smbshare.sh start` prints),
SECOND the same directory through a second mount (`attach`), SERVERDIR the
share's directory on the server's own disk. Each run works in a fresh
subdirectory and removes it. Prints one line per property: what a program
doing exclusive creates, renames, listings and syncs on this share will meet.
Not a test: it reports what it finds and decides nothing.
"""

import ctypes
import errno
import fcntl
import multiprocessing as mp
import os
import shutil
import sys
import time

libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD = -100
RENAME_NOREPLACE = 1


def report(topic, text):
    print(f"{topic:<28} {text}", flush=True)


def err(e):
    return errno.errorcode.get(e.errno, str(e.errno))


def attempt(fn):
    """'ok' or the errno name of the OSError that fn raised."""
    try:
        fn()
        return "ok"
    except OSError as e:
        return err(e)


def write(path, data, flags=os.O_WRONLY | os.O_CREAT | os.O_TRUNC):
    fd = os.open(path, flags, 0o644)
    try:
        os.write(fd, data)
    finally:
        os.close(fd)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def renameat2(src, dst, flags):
    if libc.renameat2(AT_FDCWD, src.encode(), AT_FDCWD, dst.encode(), flags) != 0:
        e = ctypes.get_errno()
        raise OSError(e, os.strerror(e))


# --- names ---------------------------------------------------------------------


def probe_case(d):
    write(f"{d}/Abc", b"first")
    other = attempt(lambda: read(f"{d}/ABC"))
    same = other == "ok" and read(f"{d}/ABC") == b"first"
    report("case: open ABC (Abc exists)", f"{other}{', same file' if same else ''}")
    excl = attempt(lambda: write(f"{d}/ABC", b"second", os.O_WRONLY | os.O_CREAT | os.O_EXCL))
    report("case: O_EXCL create ABC", f"{excl}; listing {sorted(n for n in os.listdir(d) if n.lower() == 'abc')}")
    report("case: rename Abc -> ABC", f"{attempt(lambda: os.rename(f'{d}/Abc', f'{d}/ABC'))}; listing "
           f"{sorted(n for n in os.listdir(d) if n.lower() == 'abc')}")
    write(f"{d}/Def", b"x")
    report("case: mkdir DEF (Def exists)", attempt(lambda: os.mkdir(f"{d}/DEF")))


def probe_link_and_rename(d):
    write(f"{d}/a", b"a")
    write(f"{d}/b", b"b")
    report("link(a, c)", attempt(lambda: os.link(f"{d}/a", f"{d}/c")))
    report("symlink(a, s)", attempt(lambda: os.symlink("a", f"{d}/s")))
    report("renameat2 NOREPLACE, taken", attempt(lambda: renameat2(f"{d}/a", f"{d}/b", RENAME_NOREPLACE)))
    report("renameat2 NOREPLACE, free", attempt(lambda: renameat2(f"{d}/a", f"{d}/free", RENAME_NOREPLACE)))
    write(f"{d}/a", b"a")
    r = attempt(lambda: os.rename(f"{d}/a", f"{d}/b"))
    report("rename a onto existing b", f"{r}; b holds {read(f'{d}/b')!r}; a {'still there' if os.path.exists(f'{d}/a') else 'gone'}")
    write(f"{d}/B2", b"B2")
    write(f"{d}/x", b"x")
    r = attempt(lambda: os.rename(f"{d}/x", f"{d}/b2"))
    report("rename x onto B2 as b2", f"{r}; listing {sorted(n for n in os.listdir(d) if n.lower() == 'b2')}")
    os.mkdir(f"{d}/dir1")
    os.mkdir(f"{d}/dir2")
    report("rename dir onto empty dir", attempt(lambda: os.rename(f"{d}/dir1", f"{d}/dir2")))


def probe_open_files(d, second):
    """What a reader holding a file open does to writers, as on Windows."""
    write(f"{d}/held", b"old")
    write(f"{d}/new", b"new")
    fd = os.open(f"{d}/held", os.O_RDONLY)
    try:
        r = attempt(lambda: os.rename(f"{d}/new", f"{d}/held"))
        report("rename onto a file held open", f"{r}; held holds {read(f'{d}/held')!r}")
    finally:
        os.close(fd)
    write(f"{d}/gone", b"x")
    fd = os.open(f"{d}/gone", os.O_RDONLY)
    try:
        r = attempt(lambda: os.unlink(f"{d}/gone"))
        listed = "gone" in os.listdir(d)
        again = attempt(lambda: write(f"{d}/gone", b"y", os.O_WRONLY | os.O_CREAT | os.O_EXCL))
        report("unlink a file held open", f"{r}; listed after: {listed}; create again: {again}")
    finally:
        os.close(fd)
    if second:
        write(f"{d}/locked", b"x")
        fd = os.open(f"{d}/locked", os.O_RDWR)
        try:
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # POSIX locks belong to a process: the second one must come from another.
            ctx = mp.get_context("fork")
            q = ctx.Queue()
            p = ctx.Process(target=_locker, args=(f"{second}/locked", q))
            p.start()
            r = q.get()
            p.join()
            report("fcntl lock, other mount", f"second process locks: {r}")
        finally:
            os.close(fd)


def _locker(path, q):
    fd = os.open(path, os.O_RDWR)
    try:
        q.put(attempt(lambda: fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)))
    finally:
        os.close(fd)


def probe_sync(d):
    fd = os.open(f"{d}/synced", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.write(fd, b"data")
        report("fsync(file)", attempt(lambda: os.fsync(fd)))
        report("fdatasync(file)", attempt(lambda: os.fdatasync(fd)))
    finally:
        os.close(fd)
    dfd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
    try:
        report("fsync(directory)", attempt(lambda: os.fsync(dfd)))
    finally:
        os.close(dfd)
    st = os.statvfs(d)
    report("statvfs", f"bsize {st.f_frsize}, blocks {st.f_blocks}, available {st.f_bavail}")


# --- races -----------------------------------------------------------------------


def _racer(barrier, path, kind, results):
    barrier.wait()
    try:
        if kind == "file":
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            os.write(fd, str(os.getpid()).encode())
            os.close(fd)
        else:
            os.mkdir(path)
        results.put("won")
    except OSError as e:
        results.put(err(e))


def probe_race(d, second, kind, rounds=100, racers=6):
    """Rounds in which more than one process won an exclusive create."""
    ctx = mp.get_context("fork")
    bad = 0
    losses = {}
    for r in range(rounds):
        barrier = ctx.Barrier(racers)
        results = ctx.Queue()
        procs = []
        for i in range(racers):
            base = second if (second and i % 2) else d
            name = f"race{kind}{'2' if second else '1'}-{r}"
            p = ctx.Process(target=_racer, args=(barrier, f"{base}/{name}", kind, results))
            p.start()
            procs.append(p)
        outcome = [results.get() for _ in procs]
        for p in procs:
            p.join()
        for o in outcome:
            if o != "won":
                losses[o] = losses.get(o, 0) + 1
        if outcome.count("won") != 1:
            bad += 1
    where = "two mounts" if second else "one mount"
    report(f"race O_EXCL {kind}, {where}", f"{bad} of {rounds} rounds had other than one winner; losers saw {losses}")


def _replacer(path, stop, q):
    i = 0
    failed = {}
    while not stop.is_set():
        tmp = f"{path}.tmp{i % 2}"
        write(tmp, b"v%d" % i)
        try:
            os.rename(tmp, path)
        except OSError as e:
            failed[err(e)] = failed.get(err(e), 0) + 1
            os.unlink(tmp)
        i += 1
    q.put((i, failed))


def probe_replace_window(d, second, seconds=3.0):
    """Does a reader ever find the target missing while it is renamed over?"""
    write(f"{d}/target", b"v")
    ctx = mp.get_context("fork")
    stop = ctx.Event()
    q = ctx.Queue()
    p = ctx.Process(target=_replacer, args=(f"{d}/target", stop, q))
    p.start()
    reader = f"{second or d}/target"
    looks = missing = short = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        looks += 1
        try:
            if not read(reader):
                short += 1
        except FileNotFoundError:
            missing += 1
        except OSError:
            pass
    stop.set()
    renames, failed = q.get()
    p.join()
    where = "other mount" if second else "same mount"
    report(f"replace by rename, {where}", f"{missing} of {looks} reads found no file, {short} an empty one; "
           f"{renames} renames, failed: {failed or 'none'}")


# --- visibility ------------------------------------------------------------------


def _lister(path, name, q):
    q.put(name in os.listdir(path))


def probe_visibility(d, second, server, rounds=50):
    ctx = mp.get_context("fork")
    q = ctx.Queue()
    seen = {"other process": 0, "other mount": 0, "server disk": 0}
    for i in range(rounds):
        name = f"vis{i}"
        write(f"{d}/{name}", b"x")
        p = ctx.Process(target=_lister, args=(d, name, q))
        p.start()
        seen["other process"] += q.get()
        p.join()
        if second:
            seen["other mount"] += name in os.listdir(second)
        if server:
            seen["server disk"] += name in os.listdir(server)
    report("new file listed at once", ", ".join(f"{k} {v}/{rounds}" for k, v in seen.items() if v or k == "other process"))
    if second:
        gone = 0
        for i in range(rounds):
            os.unlink(f"{d}/vis{i}")
            gone += f"vis{i}" not in os.listdir(second)
        report("removed file gone at once", f"other mount {gone}/{rounds}")
        write(f"{d}/content", b"one")
        read(f"{second}/content")
        write(f"{d}/content", b"two!")
        report("rewrite seen by other mount", f"new open reads {read(f'{second}/content')!r}")
        fd = os.open(f"{second}/content", os.O_RDONLY)
        try:
            write(f"{d}/content", b"three")
            report("rewrite seen by open file", f"{os.pread(fd, 100, 0)!r}, size {os.fstat(fd).st_size}")
        finally:
            os.close(fd)
    if server:
        write(f"{server}/fromdisk", b"disk")
        report("server-side file seen", f"listed {'fromdisk' in os.listdir(d)}, reads {read(f'{d}/fromdisk')!r}")


def _appender(path, tag, lines, q):
    failed = {}
    for i in range(lines):
        try:
            fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
            try:
                os.write(fd, b"%s%04d\n" % (tag, i))
            finally:
                os.close(fd)
        except OSError as e:
            # A failed open can take seconds here; one says enough.
            failed[err(e)] = failed.get(err(e), 0) + 1
            break
    q.put(failed)


def probe_append(d, second, lines=200):
    ctx = mp.get_context("fork")
    q = ctx.Queue()
    write(f"{d}/log", b"")
    ps = [ctx.Process(target=_appender, args=(f"{b}/log", t, lines, q)) for b, t in ((d, b"A"), (second or d, b"B"))]
    for p in ps:
        p.start()
    failed = {}
    for _ in ps:
        for k, v in q.get().items():
            failed[k] = failed.get(k, 0) + v
    for p in ps:
        p.join()
    got = read(f"{d}/log").count(b"\n")
    where = "two mounts" if second else "one mount"
    report(f"O_APPEND, {where}", f"{got} of {2 * lines} lines arrived; first failed open: {failed or 'none'}")


# --- speed -----------------------------------------------------------------------


def probe_speed(d):
    os.mkdir(f"{d}/speed")
    t = time.monotonic()
    for i in range(100):
        tmp = f"{d}/speed/tmp{i}"
        write(tmp, b"Message %d\r\n" % i * 10)
        os.rename(tmp, f"{d}/speed/EMAIL{i:03d}.TXT")
    report("100 x create+write+rename", f"{time.monotonic() - t:.2f} s")
    os.mkdir(f"{d}/many")
    t = time.monotonic()
    for i in range(1000):
        write(f"{d}/many/F{i:04d}.TXT", b"x")
    made = time.monotonic() - t
    t = time.monotonic()
    names = os.listdir(f"{d}/many")
    listed = time.monotonic() - t
    t = time.monotonic()
    for e in os.scandir(f"{d}/many"):
        e.stat()
    stated = time.monotonic() - t
    report("1000 files", f"create {made:.2f} s, listdir {listed * 1000:.0f} ms ({len(names)} names), "
           f"listdir+stat {stated * 1000:.0f} ms")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    office = sys.argv[1]
    second_root = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    server_root = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
    sub = f"probe{os.getpid()}"
    d = f"{office}/{sub}"
    os.mkdir(d)
    second = f"{second_root}/{sub}" if second_root else None
    server = server_root
    try:
        probe_case(d)
        probe_link_and_rename(d)
        probe_open_files(d, second)
        probe_sync(d)
        probe_race(d, None, "file")
        probe_race(d, None, "dir")
        if second:
            probe_race(d, second, "file")
            probe_race(d, second, "dir")
        probe_replace_window(d, None)
        if second:
            probe_replace_window(d, second)
        probe_visibility(d, second, f"{server}/{sub}" if server else None)
        probe_append(d, None)
        if second:
            probe_append(d, second)
        probe_speed(d)
    finally:
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
