// The outside world as the program sees it, handed around inside the Session:
// file system, dialogs, clock, environment and the program launcher. main()
// wires the real ones, tests wire fakes.
#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"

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
};

} // namespace parcelo::platform
