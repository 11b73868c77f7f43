// SPDX-License-Identifier: MIT
// The progress dialog of long copies; see CopyProgress.h. The bar moves in
// thousandths, so that a big copy updates (and processes events) at most a
// thousand times, not once per block.
#include "dialogs/CopyProgress.h"

#include "dialogs/Controls.h"
#include "dialogs/WindowHelpers.h"
#include "session/Session.h"

#include <QProgressDialog>

namespace parcelo {

namespace {
constexpr int kSteps = 1000;
}

CopyProgressDialog::CopyProgressDialog(QWidget *window, const QString &label) : m_window(window), m_label(label) {}

CopyProgressDialog::~CopyProgressDialog()
{
    delete m_dialog;
}

store::CopyProgress CopyProgressDialog::callback()
{
    return [this](qint64 done, qint64 total) { report(done, total); };
}

void CopyProgressDialog::report(qint64 done, qint64 total)
{
    if (done < 0) {
        // The copy failed: its box must not come behind a bar that stopped.
        if (m_dialog)
            m_dialog->reset();
        return;
    }
    if (total <= kWatchedCopyBytes)
        return;
    if (!m_dialog || done == 0 || !m_dialog->isVisible()) {
        if (!m_dialog) {
            m_dialog = new QProgressDialog(m_label, QString(), 0, kSteps, m_window);
            // A fixed dialog with no box: a modal window that could be
            // minimized would leave the blocked windows with nothing to
            // show for it.
            SetWindowFrame(m_dialog, kFixedDialogFrame);
            m_dialog->setObjectName(QStringLiteral("CopyProgress"));
            m_dialog->setWindowTitle(kProgramTitle);
            m_dialog->setWindowModality(Qt::ApplicationModal);
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoClose(true);
            m_dialog->setAutoReset(true);
            m_dialog->setFixedSize(m_dialog->sizeHint()); // its label never changes
        }
        m_value = -1;
        m_dialog->setValue(0);
        m_dialog->show();
        m_shown = true;
    }
    const int value = int(done * kSteps / total);
    if (value != m_value) {
        m_value = value;
        // At kSteps the dialog closes itself (auto close).
        m_dialog->setValue(value);
    }
}

} // namespace parcelo
