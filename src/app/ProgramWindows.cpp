// SPDX-License-Identifier: MIT
// Start-up's window steps carried out on the real windows.
#include "app/ProgramWindows.h"

#include "compose/AddrBook.h"
#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "compose/Reply.h"
#include "compose/SendFileForm.h"
#include "dialogs/OptionsForm.h"
#include "dialogs/ViewAttachForm.h"
#include "mainwindow/MailBox.h"
#include "session/Session.h"

#include <QTimer>

namespace parcelo {

ProgramWindows::ProgramWindows(Session &s) : m_s(s)
{
    m_s.windows = &m_windows;
}

ProgramWindows::~ProgramWindows()
{
    // The secondary windows own themselves while the program runs (they are
    // unloaded and loaded again); whatever is loaded at the end goes here.
    // The main window goes before the address book: it may still refer to it.
    delete m_windows.sendFileForm;
    delete m_windows.distribution;
    delete m_windows.editor;
    delete m_windows.reply;
    delete m_windows.viewAttachForm;
    delete m_windows.optionsForm;
    m_windows.sendFileForm = nullptr;
    m_windows.distribution = nullptr;
    m_windows.editor = nullptr;
    m_windows.reply = nullptr;
    m_mailBox.reset();
    m_addrBook.reset();
    m_windows = WindowSet{};
    m_s.windows = nullptr;
}

void ProgramWindows::LoadAddressBook()
{
    m_addrBook = std::make_unique<AddrBook>(m_s);
    m_windows.addrBook = m_addrBook.get();
}

void ProgramWindows::FillAddressBook()
{
    m_addrBook->FillFromRegistry();
}

void ProgramWindows::ShowLoginDialog()
{
    RunLoginDialog(m_s);
}

void ProgramWindows::LoadOptionsWindow()
{
    LoadOptionsForm(m_s);
}

void ProgramWindows::UnloadOptionsWindow()
{
    UnloadOptionsForm(m_s);
}

void ProgramWindows::PreloadWindows()
{
    LoadEditor(m_s);
    LoadReply(m_s);
    LoadViewAttach(m_s);
}

void ProgramWindows::LoadMainWindow()
{
    m_mailBox = std::make_unique<MailBox>(m_s);
    m_windows.mailBox = m_mailBox.get();
    m_mailBox->setWindowState(Qt::WindowMinimized);
}

void ProgramWindows::BuildMailboxList()
{
    m_mailBox->BuildMessageList(QStringLiteral("YMM"));
}

void ProgramWindows::UpdateMailIcon()
{
    m_mailBox->UpdateMailIcon();
}

void ProgramWindows::PrepareAddressBook()
{
    parcelo::PrepareAddressBook(m_s);
}

void ProgramWindows::StartPolling(int intervalMs)
{
    m_mailBox->Timer1->start(intervalMs);
}

void ProgramWindows::ShowMainWindow()
{
    m_mailBox->showMinimized();
}

void ProgramWindows::PickRecipient()
{
    PickRecipientInAddressBook(m_s);
}

} // namespace parcelo
