// SPDX-License-Identifier: MIT
// Case folding and the listings' order; see CaseFolding.h.
#include "platform/CaseFolding.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace parcelo::platform::fileio {

namespace {

bool lessByName(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

QString foldedName(const QString &name)
{
    QString folded = name;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= 0x80)
            return name.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            folded[i] = QChar(c + (u'a' - u'A'));
    }
    return folded;
}

bool foldsTo(const QString &entry, const QString &folded)
{
    for (qsizetype i = 0; i < entry.size(); ++i) {
        char16_t c = entry.at(i).unicode();
        if (c >= 0x80)
            return entry.toCaseFolded() == folded;
        // An ASCII character folds to one character: the folded entry starts
        // with what has been compared so far.
        if (i >= folded.size())
            return false;
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != folded.at(i).unicode())
            return false;
    }
    return entry.size() == folded.size();
}

// Comparing without regard to case folds both names at every step; for ASCII
// names, nearly all of them, each is folded once instead, and the folded
// names compare as the names do without regard to case.
void sortByName(QStringList &names)
{
    const bool ascii = std::all_of(names.cbegin(), names.cend(), [](const QString &name) {
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    });
    if (!ascii) {
        std::sort(names.begin(), names.end(), lessByName);
        return;
    }
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : std::as_const(names))
        keyed.emplace_back(foldedName(name), name);
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[static_cast<size_t>(i)].second);
}

} // namespace parcelo::platform::fileio
