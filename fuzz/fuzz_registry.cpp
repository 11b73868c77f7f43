// SPDX-License-Identifier: MIT
// Fuzz target for the registry scan, as start-up runs it over a post office
// that holds one registry file: both the file's name and its bytes come from
// the input, since anyone with access to the share can plant either. The
// first byte gives the length of the name's stem (bits 0-3; 0: "JOHN", or the
// empty stem with bit 6), whether the logged-in user is that id (bit 4) and
// whether the extension is written ".usr" (bit 5); the stem's bytes follow
// ('/' stands for '\', which a name can hold, NUL for a control character),
// then the file. The scan's promises, checked for each input:
//   - a name that is no single component of the post office (a backslash, a
//     control character, bytes that are no UTF-8) is passed over by the
//     listing: neither an entry nor reported;
//   - a file the listing shows is either an entry or reported to the error
//     handler under its name, never both and never neither;
//   - an entry's id is the file name's stem, a valid id, one component
//     directly inside the post office; its name is the file's first field,
//     cut to the registry's width, and the logged-in user's whole name;
//   - a file is reported only for a reason: an id that is not valid or a
//     record the record reader cannot read.
#include "FuzzPostOffice.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Wildcard.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

using parcelo::Session;
using parcelo::fuzz::FuzzPostOffice;
namespace store = parcelo::store;

namespace {

// Never a valid id, so never the logged-in user's unless bit 4 says so.
const QString kSomeoneElse = QStringLiteral("NOBODY.X");
const QString kNoName = QStringLiteral("(no name read)");

FuzzPostOffice &postOffice()
{
    static FuzzPostOffice *po = new FuzzPostOffice;
    return *po;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t stemLength = data[0] & 15;
    if (size < 1 + stemLength)
        return 0;
    QByteArray stemBytes;
    if (stemLength == 0) {
        stemBytes = (data[0] & 64) ? QByteArray() : QByteArray("JOHN");
    } else {
        stemBytes = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(stemLength));
        stemBytes.replace('/', '\\');
        stemBytes.replace('\0', '\1');
    }
    const QByteArray hostName = stemBytes + ((data[0] & 32) ? ".usr" : ".USR");
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1 + stemLength), qsizetype(size - 1 - stemLength));

    FuzzPostOffice &po = postOffice();
    // One registry file at a time: the one the last input left goes first.
    static QString previous;
    if (!previous.isNull())
        po.removeFile(previous);
    const QString fileName = QFile::decodeName(hostName);
    previous = fileName;
    po.writeFile(fileName, bytes);
    const QString stem = fileName.chopped(4);

    Session &s = po.session();
    // The logged-in id in another case: ASCII letters only, whose case maps
    // one to one.
    QString upper = stem;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    s.CurrentUserId = (data[0] & 16) ? upper : kSomeoneElse;
    s.CurrentUserName = kNoName;
    s.Registry = QStringList{QStringLiteral("left from before")};
    std::vector<std::pair<QString, QString>> reported;
    store::ScanRegistry(s, store::EnterPostOffice(s),
                        [&](const QString &file, const QString &text) { reported.emplace_back(file, text); });

    if (!parcelo::platform::FileSystem::isDirectoryComponent(QFile::encodeName(fileName)) ||
        !parcelo::platform::matchesDosPattern(fileName, QStringLiteral("*.USR"))) {
        FUZZ_CHECK(s.Registry.isEmpty() && reported.empty());
        return 0;
    }
    std::optional<QString> firstField;
    try {
        firstField = store::TrimTrailingBlanks(store::ReadFields(bytes, 1).at(0));
    } catch (const parcelo::platform::SystemError &) {
    }

    if (!reported.empty()) {
        FUZZ_CHECK(reported.size() == 1 && s.Registry.isEmpty());
        FUZZ_CHECK(reported[0].first == fileName && !reported[0].second.isEmpty());
        FUZZ_CHECK(!store::IsValidUserId(stem) || !firstField);
        FUZZ_CHECK(s.CurrentUserName == kNoName);
        return 0;
    }
    FUZZ_CHECK(s.Registry.size() == 1);
    const QString &line = s.Registry.at(0);
    FUZZ_CHECK(store::RegistryLineId(line) == stem);
    FUZZ_CHECK(store::IsValidUserId(stem));
    FUZZ_CHECK(po.fs().absolute(stem) == QStringLiteral("F:\\") + stem);
    FUZZ_CHECK(firstField);
    FUZZ_CHECK(store::RegistryLineName(line) == store::TrimTrailingBlanks(firstField->left(store::kRegistryNameWidth)));
    FUZZ_CHECK(s.CurrentUserName == ((data[0] & 16) ? *firstField : kNoName));
    return 0;
}
