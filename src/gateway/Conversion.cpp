// SPDX-License-Identifier: MIT
// The conversion of an internet message, parsed with GMime, into a record's
// subject and text and a list of attachments (Conversion.h). The MIME tree
// is walked without recursion and refused past kMaxMimeDepth levels; the
// text/plain parts make the text, else the first text/html part with its
// tags taken out; every other leaf, and every part that has a file name or
// says it is an attachment, is an attachment; a message inside the message
// is one too, as a .eml file.
#include "gateway/Conversion.h"

#include "gateway/Internal.h"

#include "platform/FileSystem.h"
#include "store/Attachment.h"
#include "store/Delivery.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gmime/gmime.h>

#include <memory>

namespace parcelo::gateway {

namespace {

bool inWindows1252(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    static const QSet<char32_t> extra{0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    return extra.contains(u);
}

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

struct Attachment
{
    QString name;
    QByteArray bytes;
};

struct Parsed
{
    QString plain, html;
    bool havePlain = false, haveHtml = false;
    std::vector<Attachment> attachments;
};

QByteArray partBytes(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream *stream = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, stream);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    QByteArray bytes(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(stream);
    return bytes;
}

// The parts below an object: a multipart's, or the body of a message inside.
void pushChildren(GMimeObject *object, int depth, std::vector<std::pair<GMimeObject *, int>> &stack)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
            stack.emplace_back(g_mime_multipart_get_part(multipart, i), depth + 1);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner)
            stack.emplace_back(g_mime_message_get_mime_part(inner), depth + 1);
    }
}

// Whether the tree below `root`, which stands at `depth`, ends within
// kMaxMimeDepth levels, messages inside messages counted as parts are.
bool withinDepth(GMimeObject *root, int depth)
{
    std::vector<std::pair<GMimeObject *, int>> stack{{root, depth}};
    while (!stack.empty()) {
        auto [object, level] = stack.back();
        stack.pop_back();
        if (level > kMaxMimeDepth)
            return false;
        if (object)
            pushChildren(object, level, stack);
    }
    return true;
}

// Walks the tree without recursion; false when it is deeper than kMaxMimeDepth.
bool walk(GMimeObject *root, Parsed &p)
{
    std::vector<std::pair<GMimeObject *, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [object, depth] = stack.back();
        stack.pop_back();
        if (!object)
            continue;
        if (depth > kMaxMimeDepth)
            return false;
        if (GMIME_IS_MULTIPART(object)) {
            pushChildren(object, depth, stack);
            continue;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            // Saved whole, but no deeper than a tree of parts may be.
            if (!withinDepth(object, depth))
                return false;
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (inner) {
                char *text = g_mime_object_to_string(GMIME_OBJECT(inner), nullptr);
                const char *subject = g_mime_message_get_subject(inner);
                p.attachments.push_back(
                    {utf8(subject).isEmpty() ? QStringLiteral("nachricht.eml") : utf8(subject) + QStringLiteral(".eml"),
                     QByteArray(text ? text : "")});
                g_free(text);
            }
            continue;
        }
        if (!GMIME_IS_PART(object))
            continue;
        GMimePart *part = GMIME_PART(object);
        GMimeContentType *type = g_mime_object_get_content_type(object);
        const QString filename = utf8(g_mime_part_get_filename(part));
        const bool attachment = g_mime_part_is_attachment(part) || !filename.isEmpty();
        const bool text = type && g_mime_content_type_is_type(type, "text", "*");
        if (!attachment && text && GMIME_IS_TEXT_PART(object)) {
            char *decoded = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
            const QString body = utf8(decoded);
            g_free(decoded);
            if (g_mime_content_type_is_type(type, "text", "html")) {
                if (!p.haveHtml) {
                    p.html = body;
                    p.haveHtml = true;
                }
            } else if (!p.havePlain) {
                p.plain = body;
                p.havePlain = true;
            } else {
                p.plain += QStringLiteral("\n\n") + body;
            }
            continue;
        }
        QString name = filename;
        if (name.isEmpty()) {
            const char *subtype = type ? g_mime_content_type_get_media_subtype(type) : nullptr;
            name = QStringLiteral("anhang.") + (subtype ? utf8(subtype) : QStringLiteral("dat"));
        }
        p.attachments.push_back({name, partBytes(part)});
    }
    return true;
}

bool isNameCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}

// The HTML without its script, style and head blocks: each from its open
// tag to its own close tag (</script>, blanks allowed before the ">"), an
// unclosed one to the end. One pass, each character looked at a bounded
// number of times: a pattern that looked for the close tag from every open
// tag again took time of the square of the size when they are never closed.
QString withoutHiddenBlocks(const QString &html)
{
    static const QLatin1String kHidden[] = {QLatin1String("script"), QLatin1String("style"), QLatin1String("head")};
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (qsizetype open = html.indexOf(u'<'); open >= 0; open = html.indexOf(u'<', open + 1)) {
        const QStringView after = QStringView(html).mid(open + 1);
        QLatin1String name;
        for (const QLatin1String candidate : kHidden) {
            if (after.startsWith(candidate, Qt::CaseInsensitive) &&
                (after.size() == candidate.size() || !isNameCharacter(after.at(candidate.size())))) {
                name = candidate;
                break;
            }
        }
        if (name.isEmpty())
            continue;
        out += QStringView(html).mid(from, open - from);
        from = html.size();
        const QString close = QStringLiteral("</") + name;
        for (qsizetype at = html.indexOf(close, open, Qt::CaseInsensitive); at >= 0;
             at = html.indexOf(close, at + close.size(), Qt::CaseInsensitive)) {
            qsizetype end = at + close.size();
            while (end < html.size() && QStringView(u" \t\r\n\f\v").contains(html.at(end)))
                ++end;
            if (end < html.size() && html.at(end) == u'>') {
                from = end + 1;
                break;
            }
        }
        if (from == html.size())
            return out;
        open = from - 1;
    }
    out += QStringView(html).mid(from);
    return out;
}

// The text a reader sees of an HTML part: no tags, no scripts or styles,
// line breaks where blocks end, the common entities read.
QString htmlText(QString html)
{
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/tr|/h[1-6]|/li)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    html = withoutHiddenBlocks(html);
    html.replace(blanks, QStringLiteral(" "));
    html.replace(breaks, QStringLiteral("\n"));
    html.remove(tags);
    html.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    html.replace(QLatin1String("&#39;"), QLatin1String("'"));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.trimmed();
}

// Text for the record: CR LF line ends, and no control character but the
// tab (character 127 stands for a double quote in a stored body).
QString recordText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F)
            ch = u'?';
    }
    // Transliterated before the end is trimmed: a spacing accent or a wide
    // blank becomes a blank.
    text = ToAnsiRepertoire(text);
    while (text.endsWith(u'\n') || text.endsWith(u' '))
        text.chop(1);
    text.replace(u'\n', QLatin1String("\r\n"));
    return text;
}

QString oneLine(QString text)
{
    for (QChar &ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u' ';
    }
    return text.simplified();
}

// The addresses of a header, as text.
QString addresses(InternetAddressList *list)
{
    if (!list || internet_address_list_length(list) == 0)
        return QString();
    char *text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString out = utf8(text);
    g_free(text);
    return out;
}

// The first mailbox address of a header list, or empty.
QString firstAddress(InternetAddressList *list)
{
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            return utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
    return QString();
}

} // namespace

QString BareAddress(QString address)
{
    address = address.trimmed();
    if (address.startsWith(u'<') && address.endsWith(u'>'))
        address = address.mid(1, address.size() - 2);
    return address;
}

QString ToAnsiRepertoire(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text.at(i).unicode();
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (inWindows1252(u)) {
            out += text.mid(i, length);
        } else {
            // Letters that decompose into nothing of it.
            static const QHash<char32_t, QString> letters{
                {0x0141, QStringLiteral("L")}, {0x0142, QStringLiteral("l")}, {0x0110, QStringLiteral("D")},
                {0x0111, QStringLiteral("d")}, {0x0131, QStringLiteral("i")}, {0x0126, QStringLiteral("H")},
                {0x0127, QStringLiteral("h")}, {0x2212, QStringLiteral("-")}, {0x2010, QStringLiteral("-")},
                {0x2011, QStringLiteral("-")}, {0x00A0, QStringLiteral(" ")}};
            QString replacement = letters.value(u);
            for (const QChar d : text.mid(i, length).normalized(QString::NormalizationForm_KD)) {
                if (inWindows1252(d.unicode()) && d.category() != QChar::Mark_NonSpacing)
                    replacement += d;
            }
            out += replacement.isEmpty() ? QStringLiteral("?") : replacement;
        }
        i += length - 1;
    }
    return out;
}

QString SendableAttachmentName(const QString &given)
{
    QString name = given;
    const qsizetype cut = std::max({name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'), name.lastIndexOf(u':')});
    name = name.mid(cut + 1);
    for (QChar &ch : name) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || QStringView(u"<>\"|?*").contains(ch))
            ch = u'_';
    }
    name = ToAnsiRepertoire(name).trimmed();
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // A name the mailbox counts as a message's number (EMAILnnn with any
    // extension or none) is made another as a Y extension is: a message
    // with 999 such attachments would leave no number free.
    if (!store::IsSendableFileName(name) || store::MessageNumberOf(name) >= 0) {
        name.replace(u'.', u'_');
        if (store::MessageNumberOf(name) >= 0)
            name += u'_';
        name = (name.isEmpty() ? QStringLiteral("anhang") : name) + QStringLiteral(".dat");
    }
    // Last, with the extension it ends with: at most kLongest characters,
    // and bytes as the host stores the name (where "€" or a curly quote
    // takes three) so that the next free name's "-999" fits as well: a name
    // the file system refuses would fail the delivery on every try.
    constexpr qsizetype kLongest = 120;
    constexpr qsizetype kLongestBytes = platform::FileSystem::kNameMax - 4;
    if (name.size() > kLongest || QFile::encodeName(name).size() > kLongestBytes) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString ext = dot >= 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
        const QString stem = name.left(std::min(name.size() - ext.size(), kLongest - ext.size()));
        name = platform::FileSystem::leadingPartWithin(stem, kLongestBytes - QFile::encodeName(ext).size()) + ext;
    }
    if (!store::IsSendableFileName(name) || store::MessageNumberOf(name) >= 0)
        name = QStringLiteral("anhang.dat");
    return name;
}

Incoming ConvertMessage(const QByteArray &input)
{
    InitMime();
    Incoming in;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(input.constData(), size_t(input.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage *parsed = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!parsed) {
        in.refused = QStringLiteral("not a mail message");
        return in;
    }
    const std::unique_ptr<GMimeMessage, void (*)(GMimeMessage *)> message(parsed,
                                                                          [](GMimeMessage *m) { g_object_unref(m); });
    Parsed p;
    if (!walk(g_mime_message_get_mime_part(message.get()), p)) {
        in.refused = QStringLiteral("the MIME tree is deeper than %1 levels").arg(kMaxMimeDepth);
        return in;
    }
    if (p.attachments.size() > size_t(kMaxAttachments)) {
        in.refused = QStringLiteral("more than %1 attachments").arg(kMaxAttachments);
        return in;
    }
    in.deliveredTo = BareAddress(utf8(g_mime_object_get_header(GMIME_OBJECT(message.get()), "Delivered-To")));
    in.firstTo = firstAddress(g_mime_message_get_to(message.get()));
    in.subject = oneLine(ToAnsiRepertoire(utf8(g_mime_message_get_subject(message.get())))).left(kLongestSubject);
    // The head stays whole whatever follows it; only the text loses its
    // blanks at the end.
    const auto headLine = [](const char *label, const QString &value) {
        return QString::fromLatin1(label) + oneLine(ToAnsiRepertoire(value)) + QStringLiteral("\r\n");
    };
    in.text = headLine("Von: ", addresses(g_mime_message_get_from(message.get()))) +
              headLine("An: ", addresses(g_mime_message_get_to(message.get()))) +
              headLine("Datum: ", utf8(g_mime_object_get_header(GMIME_OBJECT(message.get()), "Date"))) +
              QStringLiteral("\r\n") +
              recordText(p.havePlain  ? p.plain
                         : p.haveHtml ? htmlText(p.html)
                                      : QString());
    for (Attachment &a : p.attachments)
        in.attachments.push_back({SendableAttachmentName(a.name), std::move(a.bytes)});
    return in;
}

void AddAttachmentNote(QString &text, const QString &savedName)
{
    // After the head's blank line when the message has no text of its own.
    if (!text.endsWith(QLatin1String("\r\n\r\n")))
        text += QStringLiteral("\r\n\r\n");
    // In capitals as the program writes file names, each letter whose
    // capital is one character of the code page (not µ, whose capital is
    // Greek, nor ß, whose capitals are two).
    QString upper;
    for (const QChar ch : savedName) {
        const QString capital = QString(ch).toUpper();
        upper += capital.size() == 1 && inWindows1252(capital.at(0).unicode()) ? capital.at(0) : ch;
    }
    text += QStringLiteral("(Verbundene Datei: ") + upper + u')';
}

} // namespace parcelo::gateway
