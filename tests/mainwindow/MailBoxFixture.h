// SPDX-License-Identifier: MIT
// A logged-in user with a main window over a temporary post office, built the
// way start-up builds it: the registry scanned, the address book loaded and
// filled, the main window created. Shared by the main-window tests.
#pragma once

#include "compose/AddrBook.h"
#include "compose/SendFileForm.h"
#include "dialogs/ViewAttachForm.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBox.h"
#include "session/Session.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QListWidget>
#include <QTest>
#include <memory>

namespace parcelo::test {

struct MailBoxFixture
{
    TestPostOffice po;
    WindowSet windows;
    std::unique_ptr<AddrBook> book;
    std::unique_ptr<MailBox> mb;

    // moreDrives: drives mapped onto directories below the post office (see
    // TestPostOffice).
    explicit MailBoxFixture(const QList<QChar> &moreDrives = {}) : po(u'F', moreDrives)
    {
        po.addUser(QStringLiteral("JOHN"), QStringLiteral("Miller, John"));
        po.addUser(QStringLiteral("MARY"), QStringLiteral("Müller, Mary"));
        Session &s = po.session();
        s.windows = &windows;
        s.CurrentUserId = QStringLiteral("JOHN");
        book = std::make_unique<AddrBook>(s);
        windows.addrBook = book.get();
        store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &, const QString &) {});
        book->FillFromRegistry();
    }
    ~MailBoxFixture()
    {
        // A restore in fast mode loads the attachment viewer; a reply with a
        // file loads the attach-file dialog.
        delete windows.viewAttachForm;
        delete windows.sendFileForm;
        // What was unloaded is destroyed now, while the session still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mb.reset();
        book.reset();
    }

    Session &s() { return po.session(); }

    // A message from MARY with the given subject and body.
    void message(const QString &file, const QString &subject = QStringLiteral("Betreff"),
                 const QString &body = QStringLiteral("Text"), const QString &date = QStringLiteral("07-03-95"))
    {
        po.addMessage(QStringLiteral("JOHN"), file, date, QStringLiteral("MARY"), subject, body);
    }

    MailBox &create()
    {
        mb = std::make_unique<MailBox>(s());
        windows.mailBox = mb.get();
        return *mb;
    }

    // Created and listed as start-up does, but shown in the normal state.
    MailBox &open(const QString &kind = QStringLiteral("YMM"))
    {
        create();
        mb->BuildMessageList(kind);
        mb->UpdateMailIcon();
        return *mb;
    }

    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < mb->MailList->count(); ++i)
            out << mb->MailList->item(i)->text();
        return out;
    }
    // Every entry below the post office, to see that an operation wrote nothing.
    TreeSnapshot snapshot() const { return po.snapshot(); }

    QString selectedFile() const
    {
        const QListWidgetItem *item = mb->MailList->currentItem();
        return item && item->isSelected() ? item->text().mid(60) : QString();
    }
};

} // namespace parcelo::test
