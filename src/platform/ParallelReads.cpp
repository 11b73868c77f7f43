// SPDX-License-Identifier: MIT
// The threads of ReadInParallel; see ParallelReads.h. They live for one call:
// starting a thread costs some tens of microseconds, a read on a share some
// milliseconds, and a start-up reads once.
#include "platform/ParallelReads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace parcelo::platform {

namespace {

// Fewer reads than this per thread are not worth a thread: locally a read
// takes microseconds.
constexpr qsizetype kReadsPerThread = 8;

} // namespace

void ReadInParallel(qsizetype count, int width, const std::function<void(qsizetype)> &read)
{
    if (count <= 0)
        return;
    const qsizetype threads = std::clamp<qsizetype>(count / kReadsPerThread, 1, std::max(width, 1));
    if (threads == 1) {
        for (qsizetype i = 0; i < count; ++i)
            read(i);
        return;
    }

    std::atomic<qsizetype> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    qsizetype failedAt = count;
    std::exception_ptr failure;
    const auto work = [&] {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            const qsizetype i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            try {
                read(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (i < failedAt) {
                    failedAt = i;
                    failure = std::current_exception();
                }
                stopped.store(true, std::memory_order_relaxed);
            }
        }
    };

    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    try {
        for (qsizetype t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (...) {
        // No more threads to be had (the system refuses one, or the memory
        // for its start runs out): the ones started and this one do it all.
        // Nothing may leave here while a started thread still runs on this
        // frame's variables.
    }
    work();
    for (std::thread &t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace parcelo::platform
