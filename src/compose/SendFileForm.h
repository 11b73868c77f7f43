// SPDX-License-Identifier: MIT
// The attach-file dialog SendFileForm ("Datei verbinden"): the user picks a
// file on any mapped drive and it is sent at once, before the message, to the
// message's recipient or to every entry of the distribution list. The send
// commands of the editor and the reply window show it modally
// (ShowAttachFileDialog) and read the outcome from the session: AttachMode
// false means the user cancelled; AttachedFile names the file that went.
//
// The three lists follow each other: a drive chosen shows its current
// directory, a directory chosen shows its files with the first one selected;
// a click on a file enables "Verbinde Datei"; a double click or Enter on a
// file attaches it at once. The pattern field's text is the file list's
// pattern.
//
// A file goes only where it can do no harm: a name that could become one of
// the program's own files in the recipient's directory is refused before
// anything is copied, and the dialog stays open for another choice. A choice
// that reached nobody (every copy failed or the address book was cancelled)
// also leaves it open, so that the message never announces a file that did
// not arrive.
//
// CloseSendFileForm is the one place where fast mode decides between hiding
// the dialog (drive, directory, pattern, selection and button kept) and
// unloading it.
#pragma once

#include "dialogs/WindowSet.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace parcelo {

struct Session;
class DirList;
class DriveList;
class FileList;

class SendFileForm : public QDialog
{
    Q_OBJECT
public:
    // Load: the colour scheme, HomeDrive made current, centred on the
    // screen, drive C: chosen and its root shown, no file selected.
    explicit SendFileForm(Session &s);
    ~SendFileForm() override;

    // Who shows the dialog this time: the attach and cancel rules differ.
    void SetCaller(AttachCaller caller) { m_caller = caller; }
    AttachCaller Caller() const { return m_caller; }

    // The rules of the controls.
    void AttachDriveChange();     // a drive chosen in AttachDrive
    void AttachDirClick();        // a directory highlighted in AttachDir
    void AttachDirChange();       // AttachDir's path changed
    void AttachFileClick();       // a file selected in AttachFile
    void AttachFileBoxChange();   // the pattern typed
    void AttachFileButtonClick(); // "Verbinde Datei", a double click or Enter on a file
    void CancelButtonClick();     // "Abbrechen", Esc

    FileList *AttachFile;
    DriveList *AttachDrive;
    DirList *AttachDir;
    QPushButton *AttachFileButton;
    QLineEdit *AttachFileBox;
    QPushButton *CancelButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    void reject() override;

private:
    void applyColorScheme();
    // Shows the files of a directory; a list left without a selected file
    // leaves nothing to attach, so the button goes off with it.
    void showFilesOf(const QString &dosPath);
    void buttonFollowsSelection();
    // The copies of one attach; whether any reached its recipient.
    bool sendToRecipients(const QString &fullPath);

    Session &m_s;
    AttachCaller m_caller = AttachCaller::Editor;
    bool m_attaching = false;
};

} // namespace parcelo
