// SPDX-License-Identifier: MIT
// The distribution window Distribution ("Verteiler Liste"): a list of
// registered users put together by hand, to whom the editor sends one message
// each. The list lives in the window only, in DistribList, kept in
// alphabetical order, so messages and attachments go out in that order.
//
// The editor loads the window when "Zum Verteiler" is ticked (that builds the
// list of users to choose from) and shows it modally from its recipient button
// or its send command. A confirmed list leaves "Verteiler" in the editor's
// MsgTo; a cancel unticks the editor's distribution and attach boxes and
// empties MsgTo. CloseDistribution is the one place where fast mode decides
// between hiding the window (its list kept for the next message) and
// unloading it.
//
// Rules of the list: every name at most once, the current user never offered,
// a list confirmed only with at least two names, no single name taken out
// (only the whole list cleared).
#pragma once

#include "dialogs/WindowSet.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace parcelo {

struct Session;

class Distribution : public QDialog
{
    Q_OBJECT
public:
    // Load: HomeDrive made current, centred on the screen, the colour scheme
    // of this window, the lists without bold with Monitor8514Option, and
    // UserName built from the address book: every registered name but the
    // current user's.
    explicit Distribution(Session &s);
    ~Distribution() override;

    // The colours the editor gives the window before its recipient button
    // shows it (a table of the editor's, not this window's own).
    void ApplyEditorColorScheme();

    // The entries of DistribList, in list order: the names, and the id of the
    // user each stands for.
    QStringList Entries() const;
    QStringList EntryIds() const;

    // The commands.
    void UserNameClick();     // a name chosen in UserName, by mouse or keyboard
    void ClearButtonClick();  // "Lösche Verteiler"
    void DoneButtonClick();   // "OK"
    void CancelButtonClick(); // "Abbrechen", Esc

    QLabel *Label2;
    QLabel *Label1;
    QListWidget *DistribList;
    QListWidget *UserName;
    QPushButton *DoneButton;
    QPushButton *CancelButton;
    QPushButton *ClearButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    void reject() override;

private:
    void applyColorScheme();
    void buildUserList();

    Session &m_s;
};

} // namespace parcelo
