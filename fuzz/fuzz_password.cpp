// SPDX-License-Identifier: MIT
// Fuzz target for the password file, <id>\pref.ymp, read as the log-in reads
// it: through the file system from the user's directory. Each input is the
// whole file. The reader's promises, checked for each input:
//   - it reads only a file whose eight fields the record reader reads, and
//     refuses one with a field that holds no digit (no character code);
//   - eight fields of plain codes 0-255 give the password they spell, with
//     the blanks at both ends left out: at most eight characters, each the
//     one its code stands for in the code page.
#include "FuzzPostOffice.h"

#include "platform/AnsiText.h"
#include "platform/SystemError.h"
#include "startup/Startup.h"
#include "store/Records.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using parcelo::fuzz::FuzzPostOffice;
using parcelo::platform::SystemError;

namespace {

constexpr int kFieldCount = 8;

// The code a field holds when it is 1 to 3 ASCII digits, blanks around them
// allowed, of at most 255; none otherwise.
std::optional<int> plainCode(const QString &field)
{
    const QString digits = parcelo::store::TrimBlanks(field);
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    int code = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        code = code * 10 + (c.unicode() - u'0');
    }
    return code <= 255 ? std::optional<int>(code) : std::nullopt;
}

bool holdsDigit(const QString &field)
{
    for (const QChar c : field) {
        if (c.isDigit())
            return true;
    }
    return false;
}

FuzzPostOffice &postOffice()
{
    static FuzzPostOffice *po = [] {
        auto *p = new FuzzPostOffice;
        p->makeDirectory(QStringLiteral("JOHN"));
        return p;
    }();
    return *po;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzPostOffice &po = postOffice();
    po.writeFile(QStringLiteral("JOHN/pref.ymp"), reinterpret_cast<const char *>(data), size);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    std::optional<QString> password;
    try {
        password = parcelo::startup::StoredPassword(po.session(), QStringLiteral("JOHN\\pref.ymp"));
    } catch (const SystemError &e) {
        FUZZ_CHECK(!e.text().isEmpty());
    }

    QStringList fields;
    try {
        fields = parcelo::store::ReadFields(bytes, kFieldCount);
    } catch (const SystemError &) {
        FUZZ_CHECK(!password);
        return 0;
    }

    QByteArray codes;
    bool allPlain = true;
    for (const QString &f : fields) {
        if (!holdsDigit(f))
            FUZZ_CHECK(!password);
        const std::optional<int> code = plainCode(f);
        if (!code)
            allPlain = false;
        else
            codes.append(char(*code));
    }
    if (password) {
        FUZZ_CHECK(password->size() <= kFieldCount);
        FUZZ_CHECK(*password == parcelo::store::TrimBlanks(*password));
    }
    if (!allPlain)
        return 0;
    FUZZ_CHECK(password);
    // The characters the codes spell, blanks (code 32) at both ends cut off,
    // each one the code page holds.
    const QString spelled = parcelo::platform::fromAnsi(codes);
    FUZZ_CHECK(parcelo::store::TrimBlanks(spelled) == *password);
    FUZZ_CHECK(parcelo::platform::fromAnsi(parcelo::platform::toAnsi(*password)) == *password);
    return 0;
}
