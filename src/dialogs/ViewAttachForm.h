// SPDX-License-Identifier: MIT
// The attachment viewer ViewAttachForm ("Dateiverbindungen"): the files that
// others have sent along with their messages, as they lie in the user's
// directory, and the two things to do with one: delete it, or move it to a
// directory on any mapped drive.
//
// The file list shows only names whose extension begins with a letter other
// than Y: the program's own files in that directory (message files, the
// options file, the password file, and the temporary files of a copy or a
// replacing write that is under way) all have extensions beginning with Y,
// and are never offered for deleting or moving.
//
// The window is not modal: the main window opens it (OpenViewAttachForUser,
// WindowSet.h), hides it while it is minimized and shows it again. In fast
// mode it is built once, at start-up, and keeps its target between openings;
// otherwise "OK" unloads it and each opening starts again at C:\.
// CloseViewAttach is the one place where fast mode decides between the two.
#pragma once

#include "dialogs/WindowSet.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace parcelo {

struct Session;
class DriveList;
class DirList;
class FileList;

class ViewAttachForm : public QWidget
{
    Q_OBJECT
public:
    // Whether a command is running; UnloadViewAttach then leaves the
    // destroying to the command's end (UnloadWhenDone).
    bool Busy() const { return m_busy; }
    void UnloadWhenDone() { m_unloadWhenDone = true; }

    // The file pattern of AttachFile: every extension beginning with a letter
    // but Y.
    static const QString kAttachPattern;

    // Load: the colours of ColorScheme, HomeDrive made current, the place at
    // the left of the screen, and the target C:\ (errors of these steps are
    // passed over).
    explicit ViewAttachForm(Session &s);
    ~ViewAttachForm() override;

    // Shows the files of a directory (the user's) with both commands
    // disabled; the directory is kept for the re-reading after a command.
    // Throws SystemError when it cannot be read.
    void ShowDirectory(const QString &dosPath);
    // The directory the list was opened on, as a full DOS path.
    QString UserDirectory() const { return m_userDir; }

    // The commands.
    void AttachFileClick();     // a click (or a key) that selects in AttachFile
    void DeleteButtonClick();   // "Lösche Datei"
    void MoveButtonClick();     // "Verschiebe Datei"
    void Command1Click();       // "OK"
    void MoveDriveChange();     // the target drive changed
    void MoveDirChange();       // the target directory changed
    void MoveDriveKey(int key); // a key pressed in the drive list

    QLabel *Label1;
    FileList *AttachFile;
    QLabel *Label4;
    QLabel *Label2;
    DriveList *MoveDrive;
    DirList *MoveDir;
    QLabel *Label5;
    QLabel *Label3;
    QPushButton *MoveButton;
    QPushButton *DeleteButton;
    QPushButton *Command1;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void applyColorScheme();
    void setCommandsEnabled(bool enabled);
    // Reads the user's directory again and selects the file at position p
    // or its nearest neighbour; errorPrefix introduces a failure's box.
    void refresh(int p, const QString &errorPrefix);
    void showError(const QString &text);

    Session &m_s;
    QString m_userDir;
    // A command's boxes run nested event loops: a second click meanwhile
    // waits for the first command to finish.
    // A command runs (its boxes run event loops of their own); an unload
    // asked for meanwhile waits until it is done.
    bool m_busy = false;
    bool m_unloadWhenDone = false;
    void commandDone();
};

} // namespace parcelo
