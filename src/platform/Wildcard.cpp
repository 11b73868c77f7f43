// SPDX-License-Identifier: MIT
// DOS wildcard matching. A pattern with a dot matches name part and
// extension part separately (each split at its last dot, a name without a
// dot having an empty extension), which is what makes "*.*" match every name
// and "EMAIL001.*" match the bare stem too. A pattern without a dot is
// matched against the whole name.
#include "platform/Wildcard.h"

#include <QStringView>

namespace parcelo::platform {

namespace {

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// '*' any run, '?' exactly one character. Greedy with one backtrack point:
// linear for the patterns this program uses, never exponential.
bool globMatch(QStringView text, QStringView pattern)
{
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesDosPattern(const QString &name, const QString &pattern)
{
    const qsizetype patternDot = pattern.lastIndexOf(u'.');
    if (patternDot < 0)
        return globMatch(name, pattern);

    const qsizetype nameDot = name.lastIndexOf(u'.');
    const QStringView stem = nameDot < 0 ? QStringView(name) : QStringView(name).left(nameDot);
    const QStringView ext = nameDot < 0 ? QStringView() : QStringView(name).mid(nameDot + 1);
    return globMatch(stem, QStringView(pattern).left(patternDot)) &&
           globMatch(ext, QStringView(pattern).mid(patternDot + 1));
}

bool holdsOnlyNameCharacters(const QString &name, bool wildcards)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:\"<>|").contains(c) || (!wildcards && (c == u'*' || c == u'?')))
            return false;
    }
    return true;
}

} // namespace parcelo::platform
