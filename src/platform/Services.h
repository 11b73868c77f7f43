// SPDX-License-Identifier: MIT
// The outside world as the program sees it, handed around inside the Session:
// file system, dialogs, clock, environment, the program launcher and the
// printer. main() wires the real ones, tests wire fakes.
#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/Printer.h"

namespace parcelo::platform {

struct Services
{
    FileSystem &fs;
    DialogServices &dialogs;
    Clock &clock;
    Environment &env;
    // Starts the help viewer and the bulletin board; null where nothing may
    // be started (the commands that need it then say so in a box).
    Launcher *launcher = nullptr;
    // The printer; null where none is wired (printing then reports an error).
    Printer *printer = nullptr;
};

} // namespace parcelo::platform
