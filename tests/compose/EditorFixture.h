// SPDX-License-Identifier: MIT
// A logged-in user (Miller, John) with the main window open over a post
// office of five users, the address book loaded and filled as start-up fills
// it, and a script of modal shows: each modal dialog shown (address book,
// distribution window) runs the next step of the script, which plays the
// user. A modal show with no step left fails the test. Shared by the editor,
// send-command and distribution tests.
#pragma once

#include "compose/AddrBook.h"
#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "compose/SendFileForm.h"
#include "mainwindow/MailBoxFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <functional>

namespace parcelo::test {

struct EditorFixture : MailBoxFixture
{
    std::deque<std::function<void(QDialog &)>> modalSteps;
    QStringList modalsShown; // object names of the dialogs shown modally, in order

    explicit EditorFixture(const QList<QChar> &moreDrives = {}) : MailBoxFixture(moreDrives)
    {
        po.addUser(QStringLiteral("ZANDER"), QStringLiteral("Zander, Zoe"));
        po.addUser(QStringLiteral("ADAMS"), QStringLiteral("Adams, Al"));
        po.addUser(QStringLiteral("ANNA"), QStringLiteral("Schmidt, Anna"));
        store::ScanRegistry(s(), store::EnterPostOffice(s()), [](const QString &file, const QString &error) {
            QFAIL(qPrintable(file + QStringLiteral(": ") + error));
        });
        book->FillFromRegistry();
        windows.modalHook = [this](QDialog &d) {
            modalsShown << d.objectName();
            if (modalSteps.empty()) {
                QTest::qFail(qPrintable(QStringLiteral("unexpected modal show of ") + d.objectName()), __FILE__,
                             __LINE__);
                return;
            }
            const auto step = modalSteps.front();
            modalSteps.pop_front();
            step(d);
        };
    }

    ~EditorFixture()
    {
        delete windows.sendFileForm;
        delete windows.editor;
        delete windows.distribution;
        // What was unloaded is destroyed now, while the session still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The windows that the commands unloaded are destroyed, as they are once
    // control is back in the event loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The main window open, then the editor opened for a new message from it.
    Editor &openEditor()
    {
        if (!mb)
            open();
        OpenEditorForNewMessage(s());
        return *windows.editor;
    }

    void onModal(std::function<void(QDialog &)> step) { modalSteps.push_back(std::move(step)); }

    // The user's choices in the address book: the line of this id, then OK.
    void pickLine(const QString &id)
    {
        QListWidget *list = book->UserName;
        for (int i = 0; i < list->count(); ++i) {
            if (store::RegistryLineId(list->item(i)->text()) == id) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                QTest::mouseClick(book->ID_OK, Qt::LeftButton);
                return;
            }
        }
        QTest::qFail(qPrintable(QStringLiteral("no address-book line of ") + id), __FILE__, __LINE__);
    }
    void pickInAddressBook(const QString &id)
    {
        onModal([this, id](QDialog &) { pickLine(id); });
    }
    void cancelAddressBook()
    {
        onModal([this](QDialog &) { QTest::mouseClick(book->ID_CANCEL, Qt::LeftButton); });
    }

    // Script steps for the distribution window: click these names of the
    // user list in this order, then OK (or Abbrechen).
    static void clickNames(Distribution &d, const QStringList &names)
    {
        for (const QString &name : names) {
            const QList<QListWidgetItem *> found = d.UserName->findItems(name, Qt::MatchExactly);
            if (found.size() != 1) {
                QTest::qFail(qPrintable(QStringLiteral("not offered: ") + name), __FILE__, __LINE__);
                return;
            }
            QTest::mouseClick(d.UserName->viewport(), Qt::LeftButton, {},
                              d.UserName->visualItemRect(found.front()).center());
        }
    }
    void confirmList(const QStringList &names)
    {
        onModal([names](QDialog &dialog) {
            auto &d = static_cast<Distribution &>(dialog);
            clickNames(d, names);
            QTest::mouseClick(d.DoneButton, Qt::LeftButton);
        });
    }
    void cancelList(const QStringList &names = {})
    {
        onModal([names](QDialog &dialog) {
            auto &d = static_cast<Distribution &>(dialog);
            clickNames(d, names);
            QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        });
    }

    // The files of a user's directory, in name order.
    QStringList filesOf(const QString &id) const { return QDir(po.hostPath(id)).entryList(QDir::Files, QDir::Name); }
};

} // namespace parcelo::test
