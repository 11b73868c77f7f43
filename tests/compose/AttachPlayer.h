// SPDX-License-Identifier: MIT
// Plays the user of the attach-file dialog for the tests of the send paths:
// it takes the modal show of SendFileForm (every other modal show goes on to
// the hook that was set before it) and picks a file with the real controls,
// or cancels. The file lies in F:\FILES of the test's post office.
//
// The boxes of an attach are shown before any box the test expects of the
// send itself, so the player puts them first in the queue: by default the
// confirmation of the single copy, or the closing box of a distribution
// list.
#pragma once

#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "compose/Reply.h"
#include "compose/SendFileForm.h"
#include "dialogs/FileLists.h"
#include "support/TestPostOffice.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

namespace parcelo::test {

// The user shows a directory: its drive chosen in the drive list, then the
// directory opened in the directory list.
inline void showDirectory(SendFileForm &form, const QString &dosDirectory)
{
    form.AttachDrive->setDrive(dosDirectory.left(1));
    form.AttachDir->setPath(dosDirectory);
}

// A click on the line of that name in the file list; fails the test when the
// list does not show it.
inline void clickFile(SendFileForm &form, const QString &name)
{
    const QList<QListWidgetItem *> found = form.AttachFile->findItems(name, Qt::MatchExactly);
    if (found.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("file list does not show ") + name + QStringLiteral(" in ") +
                                form.AttachFile->path() + QStringLiteral(": ") +
                                form.AttachFile->fileNames().join(u',') + QStringLiteral(" dir ") +
                                form.AttachDir->path() + u' ' + form.AttachFile->pattern()),
                     __FILE__, __LINE__);
        return;
    }
    QListWidget *list = form.AttachFile;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// The whole choice: directory, file, "Verbinde Datei".
inline void attachFile(SendFileForm &form, const QString &dosDirectory, const QString &name)
{
    showDirectory(form, dosDirectory);
    clickFile(form, name);
    QTest::mouseClick(form.AttachFileButton, Qt::LeftButton);
}

struct AttachPlayer
{
    inline static const QString kDirectory = QStringLiteral("F:\\FILES");
    inline static const QString kFile = QStringLiteral("bericht.txt");
    inline static const QByteArray kContent = QByteArrayLiteral("Bericht\r\n");

    AttachPlayer(TestPostOffice &po, WindowSet &windows) : m_po(po), m_windows(windows) {}
    // A dialog kept loaded (fast mode) goes with the player, while the
    // session it refers to still exists.
    ~AttachPlayer() { delete m_windows.sendFileForm; }
    AttachPlayer(const AttachPlayer &) = delete;
    AttachPlayer &operator=(const AttachPlayer &) = delete;

    bool cancel = false;
    // The boxes the attach shows (prefixes), in order; unset: the
    // confirmation of a single copy, or the closing box of a list.
    std::optional<QStringList> boxes;
    // Run in the dialog before the choice, as the user might meanwhile.
    std::function<void()> during;

    int shown = 0;
    QStringList sentTo; // the recipients the dialog saw: MsgTo or MsgFrom, or each list entry

    void install()
    {
        m_po.writeFile(QStringLiteral("FILES/") + kFile, kContent);
        const auto before = m_windows.modalHook;
        m_windows.modalHook = [this, before](QDialog &d) {
            auto *form = qobject_cast<SendFileForm *>(&d);
            if (!form) {
                if (before)
                    before(d);
                return;
            }
            play(*form);
        };
    }

private:
    void play(SendFileForm &form)
    {
        ++shown;
        if (during)
            during();
        if (cancel) {
            QTest::mouseClick(form.CancelButton, Qt::LeftButton);
            return;
        }
        Session &s = m_po.session();
        if (form.Caller() == AttachCaller::Reply)
            sentTo = QStringList{m_windows.reply->MsgFrom->text().trimmed()};
        else if (s.DistributionMode)
            sentTo = m_windows.distribution->Entries();
        else
            sentTo = QStringList{m_windows.editor->MsgTo->text()};
        const QStringList expected =
            boxes ? *boxes
                  : QStringList{s.DistributionMode
                                    ? QStringLiteral("Die verbundene Datei wurde zu jedem Empfänger gesendet.")
                                    : QStringLiteral("Diese Datei wurde gesendet an ") + sentTo.value(0) + u'.'};
        for (qsizetype i = expected.size() - 1; i >= 0; --i)
            m_po.dialogs().expectMessageFirst(expected.at(i));
        attachFile(form, kDirectory, kFile);
    }

    TestPostOffice &m_po;
    WindowSet &m_windows;
};

} // namespace parcelo::test
