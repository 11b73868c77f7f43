// SPDX-License-Identifier: MIT
// The record reader every part of the store shares, and the writers of the
// quoted form. The reader pulls the file in small chunks and stops the moment
// the requested fields are complete: the list reads three fields of each
// message, and a body of several megabytes behind them must cost nothing.
// Line ends separate fields as commas do (a record's next field may continue
// on the next line), and a quoted field that never closes is an incomplete
// record, not a short one: reading it fails instead of returning a cut body.
// The message view's reader is the one exception: it stops at a bound inside
// the body and says how much it left out, so it cannot see whether a body
// that long is closed.
#include "store/Records.h"

#include "platform/AnsiText.h"
#include "platform/FileSystem.h"
#include "platform/ParallelReads.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/PostOffice.h"

#include <cstring>

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

constexpr qint64 kChunkSize = 4096;

class FieldScanner
{
public:
    // With a non-negative `deviceLimit`, reading stops with an error once
    // that many bytes of the device are used up.
    explicit FieldScanner(QIODevice *device, qint64 deviceLimit = -1) : m_device(device), m_deviceLimit(deviceLimit) {}
    explicit FieldScanner(const QByteArray &bytes) : m_buffer(bytes) {}

    // Reads `count` fields; the last field is read up to `lastLimit` bytes
    // when that is not negative (see cutOffset()).
    QStringList read(int count, qint64 lastLimit = -1);
    // Where a last field cut at its limit was cut, as an offset from the start
    // of the data; -1 when it was read whole.
    qint64 cutOffset() const { return m_cutOffset; }
    // Whether the last field read began with a double quote.
    bool lastQuoted() const { return m_lastQuoted; }

private:
    // Makes at least one unread byte available; false at the end of the data.
    bool more();
    char peek() const { return m_buffer.at(m_pos); }
    void skipBlanks();
    // Consumes CR LF, a lone CR or a lone LF at the current position.
    void consumeLineEnd();
    QByteArray quotedField();
    QByteArray quotedFieldUpTo(qint64 limit);
    // Bytes taken from the data so far.
    qint64 consumed() const;
    // A negative limit reads the field whole.
    QByteArray bareField(qint64 limit = -1);
    // After a field: consumes its separator. True when it was a line end.
    bool consumeSeparator(bool quoted);

    QIODevice *m_device = nullptr;
    qint64 m_deviceLimit = -1;
    qint64 m_deviceRead = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_cutOffset = -1;
    bool m_lastQuoted = false;
};

qint64 FieldScanner::consumed() const
{
    const qint64 unread = m_buffer.size() - m_pos;
    return m_device ? m_device->pos() - unread : m_pos;
}

bool FieldScanner::more()
{
    if (m_pos < m_buffer.size())
        return true;
    if (!m_device)
        return false;
    qint64 chunk = kChunkSize;
    if (m_deviceLimit >= 0) {
        if (m_deviceRead >= m_deviceLimit) {
            m_buffer.clear();
            m_pos = 0;
            throw SystemError(ErrorKind::Other, QStringLiteral("Record too long"));
        }
        chunk = qMin(chunk, m_deviceLimit - m_deviceRead);
    }
    m_buffer.resize(chunk);
    const qint64 got = m_device->read(m_buffer.data(), chunk);
    if (got < 0) {
        m_buffer.clear();
        m_pos = 0;
        throw SystemError(ErrorKind::Other, m_device->errorString());
    }
    m_deviceRead += got;
    m_buffer.resize(got);
    m_pos = 0;
    return got > 0;
}

void FieldScanner::skipBlanks()
{
    while (more() && peek() == ' ')
        ++m_pos;
}

void FieldScanner::consumeLineEnd()
{
    const char c = peek();
    ++m_pos;
    if (c == '\r' && more() && peek() == '\n')
        ++m_pos;
}

QByteArray FieldScanner::quotedField()
{
    QByteArray bytes;
    for (;;) {
        if (!more())
            throw SystemError::pastEnd();
        const char *begin = m_buffer.constData() + m_pos;
        const qsizetype left = m_buffer.size() - m_pos;
        const auto *quote = static_cast<const char *>(std::memchr(begin, '"', static_cast<size_t>(left)));
        if (quote) {
            bytes.append(begin, quote - begin);
            m_pos += (quote - begin) + 1;
            return bytes;
        }
        bytes.append(begin, left);
        m_pos = m_buffer.size();
    }
}

QByteArray FieldScanner::quotedFieldUpTo(qint64 limit)
{
    QByteArray bytes;
    for (;;) {
        if (!more())
            throw SystemError::pastEnd();
        if (bytes.size() == limit)
            break;
        const char *begin = m_buffer.constData() + m_pos;
        const qsizetype span = static_cast<qsizetype>(qMin<qint64>(m_buffer.size() - m_pos, limit - bytes.size()));
        const auto *quote = static_cast<const char *>(std::memchr(begin, '"', static_cast<size_t>(span)));
        if (quote) {
            bytes.append(begin, quote - begin);
            m_pos += (quote - begin) + 1;
            return bytes;
        }
        bytes.append(begin, span);
        m_pos += span;
    }
    // The limit is reached: the field is whole only when its closing quote is
    // the next byte.
    if (peek() == '"') {
        ++m_pos;
        return bytes;
    }
    m_cutOffset = consumed();
    // A CR LF pair is not split: its CR goes with the part left out.
    if (bytes.endsWith('\r') && peek() == '\n') {
        bytes.chop(1);
        --m_cutOffset;
    }
    return bytes;
}

QByteArray FieldScanner::bareField(qint64 limit)
{
    const auto separator = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
    QByteArray bytes;
    while (more()) {
        if (bytes.size() == limit) {
            // The field is whole only when its separator is the next byte.
            if (separator(peek()))
                break;
            m_cutOffset = consumed();
            return bytes;
        }
        const qsizetype start = m_pos;
        qsizetype end = start;
        qsizetype size = m_buffer.size();
        if (limit >= 0)
            size = static_cast<qsizetype>(qMin<qint64>(size, start + (limit - bytes.size())));
        while (end < size && !separator(m_buffer.at(end)))
            ++end;
        bytes.append(m_buffer.constData() + start, end - start);
        m_pos = end;
        if (end < size)
            break;
    }
    qsizetype n = bytes.size();
    while (n > 0 && bytes.at(n - 1) == ' ')
        --n;
    bytes.truncate(n);
    return bytes;
}

bool FieldScanner::consumeSeparator(bool quoted)
{
    // What follows a closing quote up to the separator is not part of the field.
    if (quoted) {
        while (more()) {
            const char c = peek();
            if (c == ',' || c == '\r' || c == '\n')
                break;
            ++m_pos;
        }
    }
    if (!more())
        return true;
    if (peek() == ',') {
        ++m_pos;
        return false;
    }
    consumeLineEnd();
    return true;
}

QStringList FieldScanner::read(int count, qint64 lastLimit)
{
    m_cutOffset = -1;
    QStringList fields;
    if (count <= 0)
        return fields;
    fields.reserve(count);
    // The start of the data counts as the start of a line: empty lines before
    // the first field, and between fields that line ends separate, are skipped.
    bool atLineStart = true;
    for (int i = 0; i < count; ++i) {
        for (;;) {
            skipBlanks();
            if (!more())
                throw SystemError::pastEnd();
            const char c = peek();
            if (atLineStart && (c == '\r' || c == '\n')) {
                consumeLineEnd();
                continue;
            }
            break;
        }
        const bool quoted = peek() == '"';
        const bool limited = i + 1 == count && lastLimit >= 0;
        m_lastQuoted = quoted;
        QByteArray bytes;
        if (quoted) {
            ++m_pos;
            bytes = limited ? quotedFieldUpTo(lastLimit) : quotedField();
        } else {
            bytes = bareField(limited ? lastLimit : -1);
        }
        fields.append(platform::fromAnsi(bytes));
        if (i + 1 < count)
            atLineStart = consumeSeparator(quoted);
    }
    return fields;
}

} // namespace

void ReplaceChar(QString &text, QChar find, QChar replacement)
{
    // Searching again from the replaced position would find the same
    // character for ever when it is its own replacement.
    if (find == replacement)
        return;
    qsizetype pos = text.indexOf(find);
    while (pos >= 0) {
        text[pos] = replacement;
        pos = text.indexOf(find, pos);
    }
}

QString MessageFileName(int number, const QString &extension)
{
    return QStringLiteral("EMAIL") + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + u'.' + extension;
}

QString TrimTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    return TrimTrailingBlanks(text.mid(start));
}

QStringList ReadFields(QIODevice &in, int count, qint64 maxBytes)
{
    return FieldScanner(&in, maxBytes).read(count);
}

QStringList ReadFields(const QByteArray &bytes, int count)
{
    return FieldScanner(bytes).read(count);
}

QByteArray EncodeQuotedRecord(const QStringList &fields)
{
    QByteArray record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record.append(',');
        QString field = fields.at(i);
        field.replace(u'"', u'\'');
        record.append('"').append(platform::toAnsi(field)).append('"');
    }
    record.append(platform::kCrLf);
    return record;
}

MessageRecord ReadMessageHeader(Session &s, const QString &dosPath)
{
    const auto file = s.sys.fs.openRead(dosPath);
    const QStringList f = ReadFields(*file, 3, kRecordHeadLimit);
    return MessageRecord{f.at(0), f.at(1), f.at(2), QString()};
}

QList<MessageHeaderRead> ReadMessageHeaders(Session &s, const PostOffice &po, const QString &directory,
                                            const QStringList &names)
{
    const platform::DirectoryReader dir = s.sys.fs.openDirectory(po.path(directory));
    // On a share each head is a round trip: they are read in parallel, each
    // into its own place of the list.
    QList<MessageHeaderRead> reads(names.size());
    MessageHeaderRead *const place = reads.data(); // detached here, never on a reading thread
    platform::ReadInParallel(names.size(), platform::kReadsInFlight, [&](qsizetype i) {
        MessageHeaderRead &r = place[i];
        try {
            const auto file = dir.openRead(names.at(i));
            const QStringList f = ReadFields(*file, 3, kRecordHeadLimit);
            r.record = MessageRecord{f.at(0), f.at(1), f.at(2), QString()};
        } catch (const SystemError &e) {
            r.errorText = e.text();
        }
    });
    return reads;
}

MessageRecord ReadMessage(Session &s, const QString &dosPath)
{
    const auto file = s.sys.fs.openRead(dosPath);
    const QStringList f = ReadFields(*file, 4);
    return MessageRecord{f.at(0), f.at(1), f.at(2), f.at(3)};
}

ShownMessage ReadMessageForView(QIODevice &in, qint64 bodyLimit)
{
    FieldScanner scanner(&in);
    const QStringList f = scanner.read(4, bodyLimit);
    ShownMessage shown{MessageRecord{f.at(0), f.at(1), f.at(2), f.at(3)}, 0};
    const qint64 cut = scanner.cutOffset();
    if (cut < 0)
        return shown;
    // The rest of the file is the rest of the body, less the closing quote and
    // line end of a well-formed record, which only its last bytes can show (a
    // body without quotes has no closing quote: a double quote there is its own).
    const qint64 size = in.size();
    qint64 left = size - cut;
    const qint64 tailStart = qMax(cut, size - 3);
    if (in.seek(tailStart)) {
        // A device may hand out fewer bytes than asked for (a share may).
        QByteArray tail;
        while (tail.size() < size - tailStart) {
            const QByteArray got = in.read(size - tailStart - tail.size());
            if (got.isEmpty())
                break;
            tail += got;
        }
        qsizetype end = tail.size();
        if (tail.endsWith("\r\n"))
            end -= 2;
        else if (tail.endsWith('\n') || tail.endsWith('\r'))
            end -= 1;
        if (!scanner.lastQuoted())
            left -= tail.size() - end;
        else if (end > 0 && tail.at(end - 1) == '"')
            left -= tail.size() - end + 1;
    }
    shown.bodyBytesLeftOut = left;
    return shown;
}

ShownMessage ReadMessageForView(Session &s, const QString &dosPath, qint64 bodyLimit)
{
    const auto file = s.sys.fs.openRead(dosPath);
    return ReadMessageForView(*file, bodyLimit);
}

QString BodyCutNote(qint64 bytesLeftOut)
{
    // Digits grouped by dots, as German writes numbers, whatever the locale.
    QString digits = QString::number(bytesLeftOut);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u'.');
    if (bytesLeftOut == 1)
        return QStringLiteral("[... 1 weiteres Byte nicht angezeigt]");
    return QStringLiteral("[... weitere ") + digits + QStringLiteral(" Bytes nicht angezeigt]");
}

QByteArray EncodeMessage(const MessageRecord &m)
{
    return EncodeQuotedRecord({m.date, m.sender, m.subject, m.body});
}

} // namespace parcelo::store
