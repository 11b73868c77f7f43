// SPDX-License-Identifier: MIT
// The windows of one running program: created by start-up through the
// StartupWindows steps, owned here, and published to the other windows
// through the Session's WindowSet.
#pragma once

#include "dialogs/WindowSet.h"
#include "startup/Startup.h"

#include <memory>

namespace parcelo {

struct Session;
class AddrBook;
class MailBox;

class ProgramWindows : public startup::StartupWindows
{
public:
    explicit ProgramWindows(Session &s);
    ~ProgramWindows() override;

    void LoadAddressBook() override;
    void FillAddressBook() override;
    void ShowLoginDialog() override;
    void LoadOptionsWindow() override;
    void UnloadOptionsWindow() override;
    void PreloadWindows() override;
    void LoadMainWindow() override;
    void BuildMailboxList() override;
    void UpdateMailIcon() override;
    void PrepareAddressBook() override;
    void StartPolling(int intervalMs) override;
    void ShowMainWindow() override;
    void PickRecipient() override;

    WindowSet &windows() { return m_windows; }

private:
    Session &m_s;
    WindowSet m_windows;
    std::unique_ptr<AddrBook> m_addrBook;
    std::unique_ptr<MailBox> m_mailBox;
};

} // namespace parcelo
