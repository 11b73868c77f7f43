// SPDX-License-Identifier: MIT
// The information and launcher commands of the main window: the about box
// (HelpAbout), help (HelpIndex) and the bulletin board (ViewBB). None of them
// changes the program's state, except that a started bulletin board minimizes
// the main window. Programs are started through the session's launcher, never
// through a shell, and nothing waits for them.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace parcelo {

struct Session;
class MailBox;

// The program's version, shown in the about box.
QString ProgramVersion();

// The about box's text, its lines ended by CR LF.
QString AboutText();
// The about box: OK, no icon, the title "Über Parcelo".
void HelpAbout(Session &s);

// Starts TAVLA.EXE of the post office with the argument "KVX" + the user id
// in the post office and minimizes the main window; tells the user how to
// get the program when the post office has none.
void ViewBB(Session &s, MailBox &mb);

// Opens quoran_f.hlp (in the post office or on the search path) with the
// platform's help viewer where both are there; otherwise shows the program's
// own help in its help window.
void HelpIndex(Session &s, MailBox &mb);

// The program's own help, shipped inside the program: one window per main
// window, a child of it, created on first use and shown again afterwards.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *mainWindow, const QString &html);
    QTextBrowser *HelpText;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The help window of the main window, created, filled and shown; throws
// SystemError when the program's help cannot be read.
HelpWindow *ShowProgramHelp(QWidget &mainWindow);

} // namespace parcelo
