// SPDX-License-Identifier: MIT
// Many small reads kept in flight at once. On a share every open and read
// waits a round trip to the server; reads that do not depend on each other
// (every registry file at start-up, every message head of a mailbox) are
// handed to a few threads, so that the waits overlap instead of adding up.
// Only the reads move: what they give is put together afterwards on the
// calling thread, in the order the caller asked for.
#pragma once

#include <QtGlobal>
#include <functional>

namespace parcelo::platform {

// How many reads are kept in flight. Measured on the Samba share through
// its FUSE mount with 5,000 registry files (README, "Test it"): from 8 to 64
// in flight the share gains a tenth at most, within its noise, as its server
// side takes one request at a time; on a local disk 8 read faster than 32
// and at less than two thirds of their CPU time.
inline constexpr int kReadsInFlight = 8;

// Calls read(i) once for every i in [0, count), on up to `width` threads at
// once, the calling thread among them, and returns when every call has
// returned. The calls are handed out in order but may finish in any order,
// so each writes only what belongs to its own i. A few reads, or a width of
// 1, run on the calling thread alone. An exception out of read() stops the
// handing out of further calls; once the running ones are done, the one of
// the lowest i is thrown again on the calling thread.
void ReadInParallel(qsizetype count, int width, const std::function<void(qsizetype)> &read);

} // namespace parcelo::platform
