// SPDX-License-Identifier: MIT
// Permission checks that bind the superuser too, for the tests of what a
// refused read or write does. The suite runs as root in CI, where a file
// without read permission reads all the same and a read-only directory takes
// new files, so such a test could never fail there. While a PermissionsBind
// lives, the calling thread works without the capabilities that pass over
// permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), as an
// ordinary user does; they come back when it goes. A process that never had
// them is left as it is. Capabilities belong to a thread: what the test does
// under it must run on the thread that made it, as the file system's calls
// do.
#pragma once

#include <cstdint>

namespace parcelo::test {

class PermissionsBind
{
public:
    PermissionsBind();
    ~PermissionsBind();
    PermissionsBind(const PermissionsBind &) = delete;
    PermissionsBind &operator=(const PermissionsBind &) = delete;

    // False when the capabilities could not be dropped (the test then
    // cannot show a refusal and should say so).
    bool binds() const { return m_binds; }

private:
    std::uint32_t m_effective[2] = {0, 0};
    bool m_changed = false;
    bool m_binds = false;
};

} // namespace parcelo::test
