// The outside world as the program sees it, handed around inside the Session:
// file system, dialogs, clock, environment and printer. main() wires the real ones,
// tests wire fakes.
#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Printer.h"

namespace parcelo::platform {

struct Services
{
    FileSystem &fs;
    DialogServices &dialogs;
    Clock &clock;
    Environment &env;
    // The printer; null where none is wired (printing then reports an error).
    Printer *printer = nullptr;
};

} // namespace parcelo::platform
