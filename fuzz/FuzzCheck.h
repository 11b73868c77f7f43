// SPDX-License-Identifier: MIT
// The check by which a fuzz target stops a run when a reader breaks one of
// its promises: a wrong answer is a finding as much as a crash, and aborting
// makes libFuzzer keep the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace parcelo::fuzz {

[[noreturn]] inline void brokenPromise(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "==fuzz== promise broken at %s:%d: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::parcelo::fuzz::brokenPromise(#condition, __FILE__, __LINE__);                                            \
    } while (0)

} // namespace parcelo::fuzz
