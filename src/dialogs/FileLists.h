// SPDX-License-Identifier: MIT
// The three lists through which a window lets the user pick a drive, a
// directory and a file on any mapped drive: DriveList (a drop-down of the
// mapped drives), DirList (the path of one directory, from the drive's root
// down, and the subdirectories below it) and FileList (the files of one
// directory that match a pattern). They speak DOS paths and read the disk
// only through the platform's FileSystem, so that they show the drives and
// names the post office speaks of, in the order the listings give (by name,
// without regard to case).
//
// The lists do not follow one another by themselves: each window wires them
// (drive -> directory -> files) and decides what a click, a double click or
// Enter does, since the windows differ there. Each list reads its directory
// once per change of path, never once per name.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace parcelo::platform {
class FileSystem;
}

namespace parcelo {

// The mapped drives, in letter order, each shown as its lower-case letter and
// a colon with its host directory beside it ("c:  /", "f:  /srv/post").
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    DriveList(QWidget *parent, platform::FileSystem &fs, const char *name);

    // The drive selected, upper case.
    QChar drive() const;
    // Selects a drive ("c", "C", "c:", "c:\" and "C:\MAIL" all name C).
    // Returns false, changing nothing, for a drive that is not mapped.
    // driveChanged follows when the selection changes.
    bool setDrive(const QString &drive);

signals:
    // The selection changed, by the program or by the user (a click in the
    // drop-down, a letter typed, the arrow keys).
    void driveChanged(QChar letter);
    // After every key press the list handled (Enter or any other): the
    // windows move the focus on from here. The keys that open the drop-down
    // (F4, Alt+Down, Alt+Up) are reported once Enter or Esc has closed it; a
    // modifier pressed alone is no key press.
    void keyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::FileSystem &m_fs;
};

// One directory's path and what lies below it: one line per component of
// the path from the drive's root ("C:\", then "MAIL", then "JOHN", each
// indented one step further), then the subdirectories of the directory
// itself, indented below it. A click (or an arrow key) highlights a line; a
// double click or Enter makes the highlighted directory the path. Each click
// is reported, also on the line highlighted already, and opening the path
// shown reads it anew and reports it as changed: the windows read the files
// again then.
class DirList : public QListWidget
{
    Q_OBJECT
public:
    DirList(QWidget *parent, platform::FileSystem &fs, const char *name);

    // The full DOS path shown ("C:\MAIL\JOHN", a root as "C:\").
    QString path() const;
    // Shows a directory: an absolute DOS path, or one relative to the current
    // directory ("\" is the root of the current drive). Reads it again even
    // when it is the path shown. Throws SystemError when it is no directory
    // or cannot be read; the list then stays as it was. pathChanged follows
    // when the path differs from the one shown before.
    void setPath(const QString &dosPath);
    // The directory of the highlighted line; path() when none is highlighted.
    QString highlightedPath() const;

signals:
    void pathChanged(const QString &path);
    // A line was highlighted by a click or by the keyboard.
    void entryHighlighted(const QString &path);
    // A double click or Enter chose a directory that cannot be read (it has
    // gone, or access is denied): the system's text. The list stays at its
    // path, read anew.
    void readFailed(const QString &systemText);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mousePressEvent(QMouseEvent *event) override;
    void openHighlighted();

    platform::FileSystem &m_fs;
    QString m_path;
    bool m_pressHighlighted = false; // the line this mouse press made current was reported
};

// The regular files of one directory whose names match the pattern, one
// name per line (directories, symbolic links, FIFOs and devices are not
// shown: none of them is a file the program copies). Selecting a line by
// the program (selectFile) sends no fileClicked; the windows run their
// click rule themselves where it follows.
class FileList : public QListWidget
{
    Q_OBJECT
public:
    FileList(QWidget *parent, platform::FileSystem &fs, const char *name);

    // The directory shown, as a full DOS path.
    QString path() const;
    // Shows the files of a directory (absolute, or relative to the current
    // directory), read anew even when it is the directory shown. Throws
    // SystemError when it is no directory or cannot be read; the list is
    // then empty.
    void setPath(const QString &dosPath);
    // DOS wildcards, several separated by ";" (blanks around each are
    // ignored; an empty pattern is "*.*"). A part that holds a character no
    // file name can hold ("\", "/", ":", "<", ">", "|", '"' or a control
    // character) matches nothing, so a pattern can never reach another
    // directory. Shows the files anew; never throws (a directory that can no
    // longer be read leaves the list empty).
    void setPattern(const QString &pattern);
    QString pattern() const;

    // The selected file's name, empty when none is selected.
    QString fileName() const;
    QStringList fileNames() const;
    // Selects a line by its position (-1: none).
    void selectFile(int index);
    int selectedIndex() const;

signals:
    // A file was selected by a click or by the keyboard.
    void fileClicked();
    // A double click or Enter on a file.
    void fileActivated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void reread();

    platform::FileSystem &m_fs;
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    bool m_pressSelected = false; // the selection this mouse press made was reported
};

} // namespace parcelo
