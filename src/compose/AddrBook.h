// SPDX-License-Identifier: MIT
// The address book AddrBook: the one window that shows the registered users,
// and the registry itself (its list UserName mirrors Session::Registry line
// for line). It is loaded once at start-up and never unloaded; OK and cancel
// only hide it, so the list, the selection and the state of ID_OK carry over
// from one showing to the next. Callers show it modally through ShowModal and
// read the choice from PickedUserName / PickedUserId (both empty on cancel).
// The same window serves as the log-in dialog (RunLoginDialog).
#pragma once

#include "dialogs/WindowSet.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace parcelo {

struct Session;

class AddrBook : public QDialog
{
    Q_OBJECT
public:
    // Load: builds the window at its design size and centres it on the screen.
    explicit AddrBook(Session &s, QWidget *parent = nullptr);

    // The list becomes the registry list as start-up built it (sorted), with
    // no line selected and ID_OK disabled.
    void FillFromRegistry();
    // Colours of the scheme Session::ColorScheme from this window's table.
    // withListBackground false leaves out the list background of scheme 1,
    // as start-up applies it.
    void ApplyColorScheme(bool withListBackground);

    // ID_OK and a double click: the selected line's name (columns 1-22) and id
    // (column 23 on), trailing blanks removed, then hide. ID_CANCEL, Esc and
    // closing: both empty, then hide.
    void OkClick();
    void CancelClick();

    QListWidget *UserName;
    QPushButton *ID_OK;
    QPushButton *ID_CANCEL;
    QLabel *Label1;

protected:
    void paintEvent(QPaintEvent *event) override;
    void reject() override;

private:
    Session &m_s;
};

// Runs before every showing: gives the window its list's font, sizes the list
// to 22 blanks of that font (20 with Monitor8514Option) plus 30 twips, the
// window 630 twips wider than the list, and lines the right edge of
// ID_CANCEL up with the list's (FitListWindowToFont).
void FitAddressBookToFont(Session &s);

} // namespace parcelo
