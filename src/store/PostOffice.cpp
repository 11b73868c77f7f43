// SPDX-License-Identifier: MIT
// EnterPostOffice; see PostOffice.h.
#include "store/PostOffice.h"

#include "platform/FileSystem.h"
#include "session/Session.h"

namespace parcelo::store {

QString PostOffice::path(const QString &relative) const
{
    if (m_directory.endsWith(u'\\'))
        return m_directory + relative;
    return m_directory + u'\\' + relative;
}

void MakeHomeDriveCurrent(Session &s)
{
    if (!s.HomeDrive.isEmpty())
        s.sys.fs.changeDrive(s.HomeDrive.at(0));
}

PostOffice EnterPostOffice(Session &s)
{
    platform::FileSystem &fs = s.sys.fs;
    MakeHomeDriveCurrent(s);
    // As under DOS this sets the directory of the post office's drive and
    // leaves the current drive alone.
    if (fs.currentDirectory().compare(s.PostOfficeDir, Qt::CaseInsensitive) != 0)
        fs.changeDirectory(s.PostOfficeDir);
    return PostOffice(fs.currentDirectory());
}

} // namespace parcelo::store
