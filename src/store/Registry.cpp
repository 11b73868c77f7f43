// SPDX-License-Identifier: MIT
// The registry list and its lookups. The list is fixed-column text (name in
// 22 columns, then the id) because the address book shows it as it stands and
// every caller takes name and id back from those columns. Lookups walk it
// from the top, comparing views of each line, so that a mailbox of 999
// messages against thousands of users costs no allocation per comparison.
#include "store/Registry.h"

#include "platform/FileSystem.h"
#include "platform/ParallelReads.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/PostOffice.h"
#include "store/Records.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace parcelo::store {

using platform::ErrorKind;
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

// One character as a German dictionary files it, appended to a sort key:
// without regard to case, ß as ss, a letter with an umlaut or another mark
// as its base letter. ASCII, nearly every name, takes the first branch.
void appendFolded(QString &key, QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        key.append(u >= u'A' && u <= u'Z' ? QChar(u + (u'a' - u'A')) : c);
        return;
    }
    switch (u) {
    case u'ß':
        key.append(u"ss");
        return;
    case u'Æ':
    case u'æ':
        key.append(u"ae");
        return;
    case u'Œ':
    case u'œ':
        key.append(u"oe");
        return;
    case u'Ø':
    case u'ø':
        key.append(u'o');
        return;
    case u'Ð':
    case u'ð':
    case u'Đ':
    case u'đ':
        key.append(u'd');
        return;
    case u'Þ':
    case u'þ':
        key.append(u"th");
        return;
    case u'Ł':
    case u'ł':
        key.append(u'l');
        return;
    default:
        break;
    }
    if (c.decompositionTag() == QChar::Canonical) {
        for (const QChar part : c.decomposition()) {
            if (!part.isMark())
                appendFolded(key, part);
        }
        return;
    }
    key.append(c.toCaseFolded());
}

// The key a line sorts by: the folded name part, a separator below every
// character a name holds (so that a name sorts before its longer namesakes,
// as the blanks that pad it did), and the folded id part.
QString sortKey(QStringView line)
{
    const QStringView name = trailingBlanksRemoved(line.left(kRegistryNameWidth));
    const QStringView id = line.size() > kRegistryNameWidth ? line.mid(kRegistryNameWidth) : QStringView();
    QString key;
    key.reserve(line.size() + 4);
    for (const QChar c : name)
        appendFolded(key, c);
    key.append(QChar(1));
    for (const QChar c : trailingBlanksRemoved(id))
        appendFolded(key, c);
    return key;
}

// A line with its key, computed once: the scan sorts thousands of lines.
struct KeyedLine
{
    QString key;
    QString line;
    bool operator<(const KeyedLine &other) const
    {
        const int c = key.compare(other.key);
        return c != 0 ? c < 0 : line < other.line;
    }
};

[[noreturn]] void throwBadFileName()
{
    throw SystemError(ErrorKind::BadFileName, QStringLiteral("Bad file name"));
}

// The name in a registry file (a full DOS path), as ReadRegistryName reads it.
QString readRegistryNameAt(Session &s, const QString &dosPath)
{
    const auto file = s.sys.fs.openRead(dosPath);
    return TrimTrailingBlanks(ReadFields(*file, 1, kRecordHeadLimit).at(0));
}

// A registry file (a full DOS path) that holds no name, or none that can be
// read: its id is free to be registered again.
bool namesNobody(Session &s, const QString &file)
{
    try {
        return readRegistryNameAt(s, file).isEmpty();
    } catch (const SystemError &) {
        return true;
    }
}

// What the read of one registry file gave: its name, or the error.
struct NameRead
{
    bool read = false;
    QString name;
    QString errorText;
};

RegistryScanHooks scanHooks; // set by tests only

// The names in these registry files of the post office (files[i] that of
// ids[i]), read in parallel; an id that is no valid one is not read. The
// reading threads touch the file layer's reads and their own slot only.
std::vector<NameRead> readNames(Session &s, const PostOffice &po, const QStringList &files, const QStringList &ids)
{
    std::vector<NameRead> reads(static_cast<size_t>(files.size()));
    if (files.isEmpty())
        return reads;
    // Each file opened relative to the post office held open: on a share a
    // path is looked up component by component, a round trip each.
    const platform::DirectoryReader dir = s.sys.fs.openDirectory(po.directory());
    platform::ReadInParallel(files.size(), platform::kReadsInFlight, [&](qsizetype i) {
        NameRead &r = reads[static_cast<size_t>(i)];
        try {
            // The id names a directory that deliveries write into: one that
            // could lead anywhere else ("..", "A\B", "C:") is refused as a
            // typed one would be.
            if (!IsValidUserId(ids.at(i)))
                throwBadFileName();
            if (scanHooks.beforeRead)
                scanHooks.beforeRead(files.at(i));
            const auto file = dir.openRead(files.at(i));
            r.name = TrimTrailingBlanks(ReadFields(*file, 1, kRecordHeadLimit).at(0));
            r.read = true;
        } catch (const SystemError &e) {
            r.errorText = e.text();
        }
    });
    return reads;
}

// The lines in the registry list's order, sorted once.
QStringList sortedLines(std::vector<KeyedLine> &lines)
{
    std::stable_sort(lines.begin(), lines.end());
    QStringList registry;
    registry.reserve(static_cast<qsizetype>(lines.size()));
    for (KeyedLine &l : lines)
        registry.append(std::move(l.line));
    return registry;
}

bool isGone(const SystemError &e)
{
    return e.kind() == ErrorKind::FileNotFound || e.kind() == ErrorKind::PathNotFound;
}

bool isStale(const QDateTime &changed, const Session &s)
{
    return changed.secsTo(s.sys.clock.now()) > kStaleRegistrationSeconds;
}

// Takes away a reservation left behind, with what it holds. Each entry is
// looked at again just before it goes, as delivery's sweep does: a fresh one
// belongs to a workstation that took the name a moment ago (FileExists).
// What another workstation removed first is gone already. The reservation is
// a full DOS path. True when it removed the reservation, false when it was
// gone already.
bool removeStaleReservation(Session &s, const QString &reservation)
{
    platform::FileSystem &fs = s.sys.fs;
    try {
        if (!fs.isDirectoryEntry(reservation)) {
            fs.remove(reservation);
            return true;
        }
        // One that holds a fresh entry has been taken over by a workstation
        // that registers now: nothing of it goes.
        const QStringList inside = fs.list(reservation + QStringLiteral("\\*.*"));
        for (const QString &inner : inside) {
            if (!isStale(fs.entryLastModified(reservation + u'\\' + inner), s))
                return false;
        }
        for (const QString &inner : inside) {
            // Looked at again just before it goes.
            const QString path = reservation + u'\\' + inner;
            if (!isStale(fs.entryLastModified(path), s))
                return false;
            fs.remove(path);
        }
        fs.removeDirectory(reservation);
        return true;
    } catch (const SystemError &e) {
        if (!isGone(e))
            throw;
        return false;
    }
}

// Whether removeStaleReservation would take the reservation (a full DOS
// path) away now: all it holds is stale too. For a sweep that only tells.
bool wholeReservationStale(Session &s, const QString &reservation)
{
    platform::FileSystem &fs = s.sys.fs;
    if (!fs.isDirectoryEntry(reservation))
        return true;
    for (const QString &inner : fs.list(reservation + QStringLiteral("\\*.*"))) {
        if (!isStale(fs.entryLastModified(reservation + u'\\' + inner), s))
            return false;
    }
    return true;
}

// Step 1 of WriteRegistryFile (the reservation a full DOS path). A
// reservation that is taken is looked at once: one that is gone by then (its
// holder is done) or that was stale and has been removed is tried for again,
// once; whoever is quicker then wins.
void reserve(Session &s, const QString &reservation)
{
    platform::FileSystem &fs = s.sys.fs;
    for (int attempt = 0;; ++attempt) {
        try {
            fs.makeDirectory(reservation);
            return;
        } catch (const SystemError &e) {
            if (e.kind() != ErrorKind::FileExists || attempt > 0)
                throw;
        }
        QDateTime changed;
        try {
            changed = fs.entryLastModified(reservation);
        } catch (const SystemError &e) {
            if (!isGone(e))
                throw;
            continue;
        }
        // Left behind by a workstation that stopped while it registered: a
        // registration takes a moment, so only one untouched for as long as a
        // delivery's reservation may be is taken away.
        if (!isStale(changed, s))
            throw SystemError::fromErrno(EEXIST);
        removeStaleReservation(s, reservation);
    }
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

bool IsValidUserId(const QString &id)
{
    static const QString forbidden = QStringLiteral(". :\\/*?\"<>|");
    if (id.isEmpty() || id.size() > 8)
        return false;
    for (const QChar c : id) {
        if (c.unicode() < 32 || c.unicode() == 127 || forbidden.contains(c))
            return false;
    }
    return true;
}

int InsertRegistryLine(QStringList &registry, const QString &line)
{
    const KeyedLine inserted{sortKey(line), line};
    const auto at =
        std::upper_bound(registry.begin(), registry.end(), inserted, [](const KeyedLine &a, const QString &b) {
            return a < KeyedLine{sortKey(b), b};
        });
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

UserNames::UserNames(const QStringList &registry)
{
    m_names.reserve(registry.size());
    for (const QString &line : registry) {
        // A line too short to hold an id part matches no id (GetUserName).
        if (line.size() < kRegistryNameWidth)
            continue;
        // The first entry of an id wins, as GetUserName walks from the top;
        // case folding is what its comparison without regard to case does.
        const QString key = idPart(line).toString().toCaseFolded();
        if (!m_names.contains(key))
            m_names.insert(key, TrimBlanks(line.left(kRegistryNameWidth)));
    }
}

QString UserNames::of(const QString &id) const
{
    return m_names.value(id.toCaseFolded());
}

int FindUserByName(const QStringList &registry, const QString &name)
{
    const QString wanted = NameLookupKey(name);
    // An empty name is no name: a recipient left empty must not reach a user
    // whose registry file holds none.
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < registry.size(); ++i) {
        if (NameLookupKey(RegistryLineName(registry.at(i))) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

QString NameLookupKey(const QString &name)
{
    return TrimTrailingBlanks(name).toLower();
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

void SetRegistryScanHooks(RegistryScanHooks hooks)
{
    scanHooks = std::move(hooks);
}

void ScanRegistry(Session &s, const PostOffice &po, const RegistryErrorHandler &onError)
{
    static const QString kSuffix = QStringLiteral(".USR");
    const QStringList files = s.sys.fs.list(po.path(QStringLiteral("*") + kSuffix));
    if (scanHooks.afterListing)
        scanHooks.afterListing();

    QStringList ids;
    ids.reserve(files.size());
    for (const QString &fileName : files)
        ids.append(fileName.left(fileName.size() - kSuffix.size()));
    const std::vector<NameRead> reads = readNames(s, po, files, ids);

    // Collected with their keys and sorted once: a stable sort gives the same
    // list as inserting each line at its sorted place, without moving the
    // list 5000 times or folding a line at every comparison.
    std::vector<KeyedLine> lines;
    lines.reserve(static_cast<size_t>(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const NameRead &read = reads[static_cast<size_t>(i)];
        if (!read.read) {
            // One broken file in the shared directory must not keep everyone
            // else out: report it and go on with the rest.
            if (onError)
                onError(files.at(i), read.errorText);
            continue;
        }
        const QString &id = ids.at(i);
        QString line = RegistryLine(read.name, id);
        QString key = sortKey(line);
        lines.push_back({std::move(key), std::move(line)});
        if (id.compare(s.CurrentUserId, Qt::CaseInsensitive) == 0)
            s.CurrentUserName = read.name;
    }
    s.Registry = sortedLines(lines);
}

QString ReadRegistryName(Session &s, const PostOffice &po, const QString &fileName)
{
    return readRegistryNameAt(s, po.path(fileName));
}

void ScanRegistryFor(Session &s, const PostOffice &po, const QStringList &ids)
{
    static const QString kSuffix = QStringLiteral(".USR");
    QSet<QString> wanted;
    for (const QString &id : ids) {
        if (IsValidUserId(id))
            wanted.insert(id.toCaseFolded());
    }
    if (wanted.isEmpty()) {
        s.Registry.clear();
        return;
    }
    // The names as the listing gives them, as the scan takes its ids from
    // them: an id given in another case is the registered one all the same.
    QStringList files, found;
    for (const QString &fileName : s.sys.fs.list(po.path(QStringLiteral("*") + kSuffix))) {
        const QString id = fileName.left(fileName.size() - kSuffix.size());
        if (wanted.contains(id.toCaseFolded())) {
            files.append(fileName);
            found.append(id);
        }
    }
    if (scanHooks.afterListing)
        scanHooks.afterListing();
    const std::vector<NameRead> reads = readNames(s, po, files, found);
    std::vector<KeyedLine> lines;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const NameRead &read = reads[static_cast<size_t>(i)];
        // Broken: the scan lists no entry either.
        if (!read.read)
            continue;
        QString line = RegistryLine(read.name, found.at(i));
        QString key = sortKey(line);
        lines.push_back({std::move(key), std::move(line)});
    }
    s.Registry = sortedLines(lines);
}

bool WriteRegistryFile(Session &s, const PostOffice &po, const QString &id, const QString &name)
{
    platform::FileSystem &fs = s.sys.fs;
    const QString fileName = id + QStringLiteral(".USR");
    const QString file = po.path(fileName);
    const QString reservation = po.path(id.toUpper() + u'.' + kRegistryReservationExtension);
    const QByteArray bytes = EncodeQuotedRecord({name});

    reserve(s, reservation);
    const QString draft = reservation + u'\\' + fileName;
    bool replaced = false;
    try {
        if (!fs.exists(file)) {
            fs.createNew(draft, bytes);
            fs.rename(draft, file);
            fs.flushDirectory(po.directory());
        } else {
            // Never another user's registration: only a file of this id that
            // names nobody is replaced.
            if (!namesNobody(s, file))
                throw SystemError::fromErrno(EEXIST);
            fs.writeReplace(file, bytes);
            replaced = true;
        }
    } catch (...) {
        GiveBackReservation(fs, reservation, draft);
        throw;
    }
    try {
        fs.removeDirectory(reservation);
    } catch (const SystemError &) {
        // The file is in place; an empty reservation left behind keeps the
        // id only until it is stale.
    }
    return replaced;
}

void RemoveStaleRegistrations(Session &s, const PostOffice &po, const SweepLog *log)
{
    platform::FileSystem &fs = s.sys.fs;
    const QDateTime now = s.sys.clock.now();
    const bool dryRun = log && log->dryRun;
    const auto told = [log](const QString &path) {
        if (log && log->removed)
            log->removed(path);
    };
    std::optional<SystemError> firstError;
    // Told by the names the listing gives, as they stand in the post office.
    for (const QString &name : fs.list(po.path(QStringLiteral("*.YT?")))) {
        const QString path = po.path(name);
        try {
            if (platform::FileSystem::isReplaceTemporary(name)) {
                if (fs.entryLastModified(path).secsTo(now) > kStaleReservationSeconds) {
                    if (!dryRun)
                        fs.remove(path);
                    told(name);
                }
            } else if (name.endsWith(u'.' + kRegistryReservationExtension, Qt::CaseInsensitive)) {
                if (isStale(fs.entryLastModified(path), s) &&
                    (dryRun ? wholeReservationStale(s, path) : removeStaleReservation(s, path)))
                    told(name);
            }
        } catch (const SystemError &e) {
            if (isGone(e))
                continue;
            if (log && log->failed)
                log->failed(name, e);
            else if (!firstError)
                firstError = e;
        }
    }
    if (firstError)
        throw *firstError;
}

} // namespace parcelo::store
