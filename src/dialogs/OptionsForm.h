// SPDX-License-Identifier: MIT
// The options window OptionsForm ("Email Optionen"): the user's options as
// option buttons and check boxes. Loading it reads the options file into the
// program-wide options, which is why start-up loads it, hidden, before the
// password check; the main window's "&weitere Optionen..." shows it modally
// (OpenOptionsDialog, WindowSet.h).
//
// The program-wide options change only on "OK", which also replaces the
// options file as a whole; "Abbrechen" shows the options as they are again.
// In fast mode both hide the window and it keeps its controls; otherwise both
// unload it, and "OK" in low-resource mode unloads the other secondary
// windows at once. The two commands are the only places that decide.
#pragma once

#include "dialogs/WindowSet.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace parcelo {

struct Session;

class OptionsForm : public QDialog
{
    Q_OBJECT
public:
    // Load: HomeDrive made current, centred on the screen, the options file
    // read from the user's directory in the post office and the controls set
    // from the options. A file that is missing, short or unreadable changes
    // nothing and is not reported.
    explicit OptionsForm(Session &s);
    ~OptionsForm() override;

    // Every control from the program-wide options, the colours of ColorScheme.
    void RefreshOptionControls();

    // The commands.
    void Command1Click();     // "OK"
    void CancelButtonClick(); // "Abbrechen", Esc

    QRadioButton *FasterOption;
    QRadioButton *SlowerOption;
    QCheckBox *PopUpCheck;
    QCheckBox *DistCheck;
    QCheckBox *AttachCheck;
    QCheckBox *NoConfirmCheck;
    QCheckBox *An8514Check;
    QCheckBox *MonoChromeCheck;
    QPushButton *CancelButton;
    QPushButton *Command1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;

private:
    void load();
    void applyColorScheme();
    // The steps of "OK" that may fail: the options set, the file written,
    // the monitor message.
    void storeOptions();

    Session &m_s;
};

} // namespace parcelo
