// SPDX-License-Identifier: MIT
// Reading and writing <id>\Pref.yma. The file is taken as a whole or not at
// all: every field is read and converted into temporaries, and only a record
// with all eleven fields changes the options. Writing replaces the file atomically, so a reader on another
// workstation sees the old record or the new one, never half of one.
#include "startup/OptionsFile.h"

#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/PostOffice.h"
#include "store/Records.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace parcelo::startup {

namespace {

constexpr int kFieldCount = 11;

QString optionsPath(const Session &s, const store::PostOffice &po)
{
    return po.path(s.CurrentUserId + QStringLiteral("\\Pref.yma"));
}

// The numeric value of a field, rounded to the nearest integer (halves to the
// even neighbour): the number at the start of the text, after blanks, as the
// program has always read these fields; a text that does not begin with a
// number counts as 0. Nothing only for a value no integer can hold.
std::optional<int> roundedValue(const QString &text)
{
    static const QRegularExpression leadingNumber(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = leadingNumber.match(text);
    const double value = m.hasMatch() ? m.captured(1).toDouble() : 0.0;
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// Decimal text with a leading blank for values of zero or more.
QString storedNumber(int value)
{
    return value >= 0 ? u' ' + QString::number(value) : QString::number(value);
}

QString storedFlag(bool on)
{
    return storedNumber(on ? -1 : 0);
}

} // namespace

bool ReadOptionsFile(Session &s, const store::PostOffice &po)
{
    QStringList fields;
    try {
        const auto file = s.sys.fs.openRead(optionsPath(s, po));
        fields = store::ReadFields(*file, kFieldCount, store::kRecordHeadLimit);
    } catch (const platform::SystemError &) {
        return false;
    }

    // Fields 5, 7, 8 and 11 carry nothing.
    const int used[] = {0, 1, 2, 3, 5, 8, 9};
    int values[std::size(used)];
    for (std::size_t i = 0; i < std::size(used); ++i) {
        const std::optional<int> v = roundedValue(fields.at(used[i]));
        if (!v)
            return false;
        values[i] = *v;
    }

    s.FastMode = values[0] != 0;
    s.PopUpOption = values[1] != 0;
    s.DistOption = values[2] != 0;
    s.AttachOption = values[3] != 0;
    s.NoConfirmOption = values[4] != 0;
    s.Monitor8514Option = values[5] != 0;
    // A scheme that does not exist is kept as it is: applying it changes no
    // colour, and writing the options back keeps what another copy stored.
    s.ColorScheme = values[6];
    return true;
}

void WriteOptionsFile(Session &s, const store::PostOffice &po)
{
    const QStringList fields = {
        storedFlag(s.FastMode),
        storedFlag(s.PopUpOption),
        storedFlag(s.DistOption),
        storedFlag(s.AttachOption),
        QString(),
        storedFlag(s.NoConfirmOption),
        QString(),
        QString(),
        storedFlag(s.Monitor8514Option),
        storedNumber(s.ColorScheme),
        QString(),
    };
    s.sys.fs.writeReplace(optionsPath(s, po), store::EncodeQuotedRecord(fields));
}

} // namespace parcelo::startup
