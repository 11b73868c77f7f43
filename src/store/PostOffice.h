// SPDX-License-Identifier: MIT
// Where the store works. Every store procedure that touches the post office
// takes a PostOffice, and EnterPostOffice is the only way to get one: it
// makes the home drive current (HomeDrive, when one is set) and then the
// post office's directory (PostOfficeDir, on its own drive, as DOS's ChDir
// sets it), and keeps the directory this leaves current. Under DOS rules
// that is where the store reads and writes, even where PostOfficeDir names
// another drive than the current one; start-up settles PostOfficeDir on it
// (startup::SettlePostOffice), so after start-up the two agree.
//
// A PostOffice is got where a command begins and handed down; it cannot be
// copied, so none is kept past the command that entered.
#pragma once

#include <QString>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

class PostOffice
{
public:
    PostOffice(const PostOffice &) = delete;
    PostOffice &operator=(const PostOffice &) = delete;
    PostOffice(PostOffice &&) = default;
    PostOffice &operator=(PostOffice &&) = delete;

    // The full DOS path of the directory, "F:\POST" or "F:\".
    const QString &directory() const { return m_directory; }
    // A path below it: "anna\EMAIL001.YMS" -> "F:\POST\anna\EMAIL001.YMS".
    QString path(const QString &relative) const;

private:
    friend PostOffice EnterPostOffice(Session &s);
    explicit PostOffice(QString directory) : m_directory(std::move(directory)) {}
    QString m_directory;
};

// Enters the post office as described above. Throws SystemError (an unmapped
// home drive, a post office that is not there).
PostOffice EnterPostOffice(Session &s);

// The first half of the entry alone: HomeDrive, when one is set, made the
// current drive, and no directory changed. The windows whose loads make the
// home drive current without reading the post office (the main window, the
// distribution list, and the attach-file dialog and the attachment viewer,
// whose drive lists start from each drive's own current directory) call
// this. Throws SystemError (DriveNotFound) for an unmapped drive.
void MakeHomeDriveCurrent(Session &s);

} // namespace parcelo::store
