// The registry list and its lookups. The list is fixed-column text (name in
// 22 columns, then the id) because the address book shows it as it stands and
// every caller takes name and id back from those columns. Lookups walk it
// from the top, comparing views of each line, so that a mailbox of 999
// messages against thousands of users costs no allocation per comparison.
#include "store/Registry.h"

#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Records.h"

#include <algorithm>

namespace parcelo::store {

using platform::SystemError;

namespace {

QStringView trailingBlanksRemoved(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

QStringView idPart(const QString &line)
{
    return trailingBlanksRemoved(QStringView(line).mid(std::min<qsizetype>(kRegistryNameWidth, line.size())));
}

// The order of a sorted list box: without regard to case, and lines that
// differ only in case in code-point order, so that the order is total.
bool registryLess(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return a < b;
}

} // namespace

bool IsDotsOnly(const QString &id)
{
    for (QChar c : id) {
        if (c != u'.')
            return false;
    }
    return true;
}

QString RegistryLine(const QString &name, const QString &id)
{
    return name.leftJustified(kRegistryNameWidth, u' ', true) + id;
}

QString RegistryLineName(const QString &line)
{
    return TrimTrailingBlanks(line.left(kRegistryNameWidth));
}

QString RegistryLineId(const QString &line)
{
    return idPart(line).toString();
}

int InsertRegistryLine(QStringList &registry, const QString &line)
{
    const auto at = std::upper_bound(registry.begin(), registry.end(), line, registryLess);
    const auto pos = static_cast<int>(at - registry.begin());
    registry.insert(pos, line);
    return pos;
}

QString GetUserName(const Session &s, const QString &id)
{
    // Called once per listed message: lines whose id part cannot be as long
    // as the id, or that differ in their first characters, are passed over
    // without looking at the rest.
    for (const QString &line : s.Registry) {
        if (line.size() < kRegistryNameWidth + id.size())
            continue;
        const QStringView rest = QStringView(line).sliced(kRegistryNameWidth);
        if (rest.first(id.size()).compare(id, Qt::CaseInsensitive) != 0)
            continue;
        if (trailingBlanksRemoved(rest).size() == id.size())
            return TrimBlanks(line.left(kRegistryNameWidth));
    }
    return QString();
}

int FindUserByName(const QStringList &registry, const QString &name)
{
    const QString wanted = TrimTrailingBlanks(name).toLower();
    for (qsizetype i = 0; i < registry.size(); ++i) {
        if (RegistryLineName(registry.at(i)).toLower() == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

QString DisplayName(const QString &name)
{
    const qsizetype comma = name.indexOf(u',');
    if (comma < 0)
        return name;
    qsizetype first = comma + 1;
    while (first < name.size() && name.at(first) == u' ')
        ++first;
    return name.mid(first) + u' ' + name.left(comma);
}

void ScanRegistry(Session &s, const RegistryErrorHandler &onError)
{
    static const QString kSuffix = QStringLiteral(".USR");
    const QStringList files = s.sys.fs.list(QStringLiteral("*") + kSuffix);

    // Collected first and sorted once: a stable sort gives the same list as
    // inserting each line at its sorted place, without moving the list 5000
    // times.
    QStringList lines;
    lines.reserve(files.size());
    for (const QString &fileName : files) {
        const QString id = fileName.left(fileName.size() - kSuffix.size());
        // A bare ".USR" names nobody, and "..USR" or "...USR" would name the
        // post office itself or the directory above it as a user's
        // directory: deliveries must never go there.
        if (IsDotsOnly(id))
            continue;
        QString name;
        try {
            const auto file = s.sys.fs.openRead(fileName);
            name = TrimTrailingBlanks(ReadFields(*file, 1).at(0));
            // A record without a name is treated like one that ended before it.
            if (name.isEmpty())
                throw SystemError::pastEnd();
        } catch (const SystemError &e) {
            // One broken file in the shared directory must not keep everyone
            // else out: report it and go on with the rest.
            if (onError)
                onError(fileName, e.text());
            continue;
        }
        lines.append(RegistryLine(name, id));
        if (id.compare(s.CurrentUserId, Qt::CaseInsensitive) == 0)
            s.CurrentUserName = name;
    }
    std::stable_sort(lines.begin(), lines.end(), registryLess);
    s.Registry = lines;
}

void WriteRegistryFile(Session &s, const QString &id, const QString &name)
{
    // Exclusive: a registration never replaces another user's registry file.
    s.sys.fs.createNew(id + QStringLiteral(".USR"), EncodeQuotedRecord({name}));
}

} // namespace parcelo::store
