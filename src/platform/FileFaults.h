// SPDX-License-Identifier: MIT
// The faults a test makes the file layer meet: a full disk, a broken share,
// a file held open elsewhere, or a machine that stops in the middle of a
// write. They are told to FileSystem (FileSystem::setFault, which spells
// these types as its own) and fire inside the system-call seam
// (SystemCalls.h), the one place every call of the file layer goes through,
// so that a fault reaches the caller exactly as the system's own error would.
#pragma once

#include <optional>

namespace parcelo::platform::fileio {

// The steps a fault can be set at, counted over every operation that writes:
// Create is the opening of a new file (createNew, the temporary file of a
// replacing write), Write each write() into it, Sync its fsync, Close its
// close(); Rename is rename() and the final rename of a replacing write,
// Remove is remove(), MakeDirectory and RemoveDirectory the calls of those
// names.
enum class FaultStep { Create, Write, Sync, Close, Rename, Remove, MakeDirectory, RemoveDirectory };

struct Fault
{
    FaultStep step;
    int errorNumber;
    int nth = 1;
    // Remove only: the file is removed, and then the error reported.
    bool afterTheStep = false;
    // The call never returns, as where the machine stops at that step:
    // Stopped is thrown in its place (errorNumber unused). Only handlers
    // that catch everything run on the way out.
    bool stops = false;
};

struct Stopped
{
};

// The fault set for one FileSystem, and the interruptions a test of the seam
// asks for. A call site names its step (at()); the seam asks before and after
// the call whether it is to fail.
class Faults;
struct FaultSite
{
    Faults *faults = nullptr;
    std::optional<FaultStep> step;
};

class Faults
{
public:
    void set(std::optional<Fault> fault) { m_fault = fault; }
    bool pending() const { return m_fault.has_value(); }
    FaultSite at(FaultStep step) { return {this, step}; }
    // A site that is no step: only interruptions reach it.
    FaultSite anywhere() { return {this, std::nullopt}; }

    // The next `times` calls made at a site of these faults are interrupted
    // (EINTR) before the system runs them, as a signal would; close() is
    // interrupted after it ran, as it is on Linux.
    void interruptNext(int times) { m_interruptions = times; }
    int interruptionsLeft() const { return m_interruptions; }

    // Whether the call at step is to fail before it runs (an interruption,
    // or the fault of the step); sets errno then. Throws Stopped for a fault
    // that stops.
    bool failsBefore(const std::optional<FaultStep> &step);
    // Whether a call at step that succeeded is to be reported failed (a
    // fault afterTheStep); sets errno then.
    bool failsAfter(const std::optional<FaultStep> &step);

private:
    bool fires(const std::optional<FaultStep> &step, bool after);

    std::optional<Fault> m_fault;
    int m_interruptions = 0;
};

} // namespace parcelo::platform::fileio
