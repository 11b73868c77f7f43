// SPDX-License-Identifier: MIT
// What the options driver writes as its record number n, shared by the driver
// and the kill trial that checks the options file against it. The colour
// scheme carries the number itself (a scheme outside 0-4 is stored as it is),
// and the six flags its lowest bits, so that any two records differ and a
// file made of two of them matches neither.
#pragma once

#include "session/Session.h"

namespace parcelo::test {

inline void SetDriverOptions(Session &s, int n)
{
    s.FastMode = n & 1;
    s.PopUpOption = n & 2;
    s.DistOption = n & 4;
    s.AttachOption = n & 8;
    s.NoConfirmOption = n & 16;
    s.Monitor8514Option = n & 32;
    s.ColorScheme = n;
}

} // namespace parcelo::test
