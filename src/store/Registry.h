// The registry: one file <id>.USR per user in the post office, holding the
// user's name as one quoted field. At start-up the files are read into the
// registry list (Session::Registry): one line per file, the name padded or cut
// to 22 characters followed at once by the id, kept sorted. Every recipient
// lookup works on that list.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

inline constexpr int kRegistryNameWidth = 22;

QString RegistryLine(const QString &name, const QString &id);

// Whether an id is empty or nothing but dots: as a directory name it would
// be the post office itself or a directory above it, never a user's own.
bool IsDotsOnly(const QString &id);
QString RegistryLineName(const QString &line); // columns 1-22, trailing blanks removed
QString RegistryLineId(const QString &line);   // column 23 on, trailing blanks removed

// Inserts a line at its sorted place (by the whole line, without regard to
// case, ties in code-point order) and returns its position.
int InsertRegistryLine(QStringList &registry, const QString &line);

// Name of the first entry whose id equals `id` without regard to case,
// blanks removed at both ends; empty when none matches.
QString GetUserName(const Session &s, const QString &id);

// Position of the first entry whose name, trailing blanks removed and in lower
// case, equals `name` with trailing blanks removed and in lower case; -1 when
// none matches.
int FindUserByName(const QStringList &registry, const QString &name);

// "Miller, John" -> "John Miller"; a name without a comma unchanged.
QString DisplayName(const QString &name);

// Called for a registry file that cannot be read: its file name and the error.
using RegistryErrorHandler = std::function<void(const QString &fileName, const QString &errorText)>;

// Reads every *.USR file of the current directory into s.Registry (replacing
// what it held), in directory order, the list sorted as InsertRegistryLine
// sorts; the entry whose id equals s.CurrentUserId gives s.CurrentUserName
// (the whole name, not cut to 22). A file that cannot be read, that is empty
// or whose first field is empty is passed to onError and left out, and the
// scan goes on. Throws SystemError when the directory cannot be listed.
void ScanRegistry(Session &s, const RegistryErrorHandler &onError);

// Writes <id>.USR in the current directory with the name (quoted, CR LF; a
// double quote in the name is written as an apostrophe). The file is created
// exclusively: when <id>.USR exists already the SystemError (FileExists)
// propagates and nothing is written.
void WriteRegistryFile(Session &s, const QString &id, const QString &name);

} // namespace parcelo::store
