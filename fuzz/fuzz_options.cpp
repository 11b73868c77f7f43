// SPDX-License-Identifier: MIT
// Fuzz target for the options file, <id>\Pref.yma, read as start-up and the
// options window read it: through the file system from the user's directory.
// The first byte gives the options the session holds before the read (bits
// 0-5 the six flags, bits 6-7 the colour scheme); the rest is the file. The
// reader's promises, checked for each input:
//   - a file it does not take changes no option;
//   - it takes only a file whose eleven fields the record reader reads;
//   - a field that holds a plain whole number gives that number (a flag is on
//     for any number but 0, the scheme is kept as stored);
//   - what the writer then makes of the options reads back as the same.
#include "FuzzPostOffice.h"

#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "store/PostOffice.h"
#include "store/Records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

using parcelo::Session;
using parcelo::fuzz::FuzzPostOffice;

namespace {

constexpr int kFieldCount = 11;
// The fields that carry the six flags, in the order of Options::flags, and
// the colour scheme's.
constexpr int kFlagFields[] = {0, 1, 2, 3, 5, 8};
constexpr int kSchemeField = 9;

struct Options
{
    std::array<bool, 6> flags;
    int scheme;
    bool operator==(const Options &) const = default;
};

Options optionsOf(const Session &s)
{
    return {{s.FastMode, s.PopUpOption, s.DistOption, s.AttachOption, s.NoConfirmOption, s.Monitor8514Option},
            s.ColorScheme};
}

void setOptions(Session &s, const Options &o)
{
    s.FastMode = o.flags[0];
    s.PopUpOption = o.flags[1];
    s.DistOption = o.flags[2];
    s.AttachOption = o.flags[3];
    s.NoConfirmOption = o.flags[4];
    s.Monitor8514Option = o.flags[5];
    s.ColorScheme = o.scheme;
}

// The value of a field that is nothing but a whole number in ASCII digits,
// with a sign or not, blanks around it allowed; none for anything else,
// which these checks leave alone.
std::optional<int> plainNumber(const QString &field)
{
    const QString text = parcelo::store::TrimBlanks(field);
    const qsizetype first = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.size() == first)
        return std::nullopt;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

FuzzPostOffice &postOffice()
{
    static FuzzPostOffice *po = [] {
        auto *p = new FuzzPostOffice;
        p->session().CurrentUserId = QStringLiteral("JOHN");
        p->makeDirectory(QStringLiteral("JOHN"));
        return p;
    }();
    return *po;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzPostOffice &po = postOffice();
    Session &s = po.session();
    const Options before{{bool(data[0] & 1), bool(data[0] & 2), bool(data[0] & 4), bool(data[0] & 8),
                          bool(data[0] & 16), bool(data[0] & 32)},
                         data[0] >> 6};
    setOptions(s, before);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    po.writeFile(QStringLiteral("JOHN/Pref.yma"), bytes);

    const bool taken = parcelo::startup::ReadOptionsFile(s, parcelo::store::EnterPostOffice(s));
    const Options after = optionsOf(s);
    if (!taken) {
        FUZZ_CHECK(after == before);
        return 0;
    }

    QStringList fields;
    try {
        fields = parcelo::store::ReadFields(bytes, kFieldCount);
    } catch (const parcelo::platform::SystemError &) {
        FUZZ_CHECK(!"a file the record reader cannot read was taken");
    }
    for (std::size_t i = 0; i < std::size(kFlagFields); ++i) {
        if (const std::optional<int> v = plainNumber(fields.at(kFlagFields[i])))
            FUZZ_CHECK(after.flags[i] == (*v != 0));
    }
    if (const std::optional<int> v = plainNumber(fields.at(kSchemeField)))
        FUZZ_CHECK(after.scheme == *v);

    // Written and read again, through the same file, the options stay.
    parcelo::startup::WriteOptionsFile(s, parcelo::store::EnterPostOffice(s));
    Options flipped = after;
    for (bool &f : flipped.flags)
        f = !f;
    flipped.scheme = after.scheme == 0 ? 1 : 0;
    setOptions(s, flipped);
    FUZZ_CHECK(parcelo::startup::ReadOptionsFile(s, parcelo::store::EnterPostOffice(s)));
    FUZZ_CHECK(optionsOf(s) == after);
    return 0;
}
