// SPDX-License-Identifier: MIT
// Fuzz target for the gateway's conversion of an internet message (the
// bytes an MTA hands to `parcelo-gateway deliver`) into a record's subject
// and text and a list of attachments, with no post office: the input is the
// message, whole. The conversion must never crash or hang, and what it
// answers must keep its promises:
//   - a refused message carries nothing else;
//   - the subject is one line of at most kLongestSubject characters, in the
//     Windows-1252 repertoire (it survives the code page both ways);
//   - the text begins with the Von, An and Datum lines and a blank line,
//     has CR LF line ends only, no control character but the tab, the same
//     repertoire, and no blank or line end at its end (unless it is only
//     the head), and so does it after the attachment notes are added;
//   - subject and text, written as delivery writes a record, read back as
//     the same fields;
//   - every attachment's name is one the attach dialog would send
//     (IsSendableFileName);
//   - the same bytes convert the same way twice.
#include "FuzzCheck.h"

#include "gateway/Conversion.h"
#include "platform/AnsiText.h"
#include "platform/SystemError.h"
#include "store/Attachment.h"
#include "store/Records.h"

#include <cstddef>
#include <cstdint>

namespace gateway = parcelo::gateway;
namespace platform = parcelo::platform;
namespace store = parcelo::store;

namespace {

bool inRepertoire(const QString &text)
{
    return platform::fromAnsi(platform::toAnsi(text)) == text;
}

bool hasControl(const QString &text, bool lineEnds)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\t')
            continue;
        if (lineEnds && u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ++i;
            continue;
        }
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

void checkText(const QString &text)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    FUZZ_CHECK(lines.size() >= 4);
    FUZZ_CHECK(lines.at(0).startsWith(QLatin1String("Von: ")));
    FUZZ_CHECK(lines.at(1).startsWith(QLatin1String("An: ")));
    FUZZ_CHECK(lines.at(2).startsWith(QLatin1String("Datum: ")));
    FUZZ_CHECK(lines.at(3).isEmpty());
    FUZZ_CHECK(!hasControl(text, true));
    FUZZ_CHECK(inRepertoire(text));
    const bool onlyHead = lines.size() == 5 && lines.at(4).isEmpty();
    FUZZ_CHECK(onlyHead || !(text.endsWith(u'\n') || text.endsWith(u' ')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const gateway::Incoming in = gateway::ConvertMessage(bytes);
    if (!in.refused.isEmpty()) {
        FUZZ_CHECK(in.subject.isEmpty() && in.text.isEmpty() && in.attachments.empty());
        return 0;
    }

    FUZZ_CHECK(in.subject.size() <= gateway::kLongestSubject);
    FUZZ_CHECK(!hasControl(in.subject, false));
    FUZZ_CHECK(inRepertoire(in.subject));
    checkText(in.text);

    QString text = in.text;
    for (const gateway::IncomingAttachment &a : in.attachments) {
        FUZZ_CHECK(store::IsSendableFileName(a.name));
        gateway::AddAttachmentNote(text, a.name);
    }
    checkText(text);

    // As delivery stores it: a double quote of the body as character 127,
    // one of the subject as an apostrophe.
    QString body = text;
    body.replace(u'"', QChar(0x7F));
    const QByteArray record =
        store::EncodeMessage({QStringLiteral("07-03-95"), QStringLiteral("POST"), in.subject, body});
    QStringList fields;
    try {
        fields = store::ReadFields(record, 4);
    } catch (const platform::SystemError &) {
        parcelo::fuzz::brokenPromise("a record as delivery writes it reads back", __FILE__, __LINE__);
    }
    QString subject = in.subject;
    subject.replace(u'"', u'\'');
    FUZZ_CHECK(fields == (QStringList{QStringLiteral("07-03-95"), QStringLiteral("POST"), subject, body}));

    const gateway::Incoming again = gateway::ConvertMessage(bytes);
    FUZZ_CHECK(again.subject == in.subject && again.text == in.text &&
               again.attachments.size() == in.attachments.size());
    for (size_t i = 0; i < in.attachments.size(); ++i)
        FUZZ_CHECK(again.attachments[i].name == in.attachments[i].name &&
                   again.attachments[i].bytes == in.attachments[i].bytes);
    return 0;
}
