// SPDX-License-Identifier: MIT
// The progress of a long copy, for the user to watch: the windows that copy
// files (the attach-file dialog, the attachment viewer) hand CopyFile the
// callback of a CopyProgressDialog. A copy of more than kWatchedCopyBytes
// shows an application-modal progress dialog from its first block on (the
// copy runs on the window thread; the dialog keeps the windows painted and
// the other windows from starting anything meanwhile); a shorter one shows
// nothing. The dialog has no cancel button: a copy is complete or not there.
#pragma once

#include "store/Attachment.h"

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace parcelo {

inline constexpr qint64 kWatchedCopyBytes = 4 * 1024 * 1024;

class CopyProgressDialog
{
public:
    // window: the window the copy runs for; label: what the dialog says.
    CopyProgressDialog(QWidget *window, const QString &label);
    ~CopyProgressDialog();
    CopyProgressDialog(const CopyProgressDialog &) = delete;
    CopyProgressDialog &operator=(const CopyProgressDialog &) = delete;

    // The callback to hand to CopyFile / SendAttachment. It may be used for
    // several copies one after the other; each starts from nothing.
    store::CopyProgress callback();
    // Whether a dialog has been shown for the copies so far.
    bool shown() const { return m_shown; }

private:
    void report(qint64 done, qint64 total);

    QPointer<QWidget> m_window;
    QString m_label;
    // A child of the window, which may go first.
    QPointer<QProgressDialog> m_dialog;
    int m_value = -1;
    bool m_shown = false;
};

} // namespace parcelo
