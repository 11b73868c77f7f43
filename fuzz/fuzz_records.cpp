// SPDX-License-Identifier: MIT
// Fuzz target for the record reader that every reader of the post office
// shares, and for the message view's bounded reader. Any bytes may sit in a
// shared directory: the readers must answer with fields or with SystemError,
// never crash, hang or read out of bounds, and what they answer must keep
// their promises:
//   - the fields asked for, all of them, the same whether the data is read
//     from memory or arrives a few bytes at a time;
//   - what the record writer makes of them reads back as the same fields;
//   - the view shows at most its bound of a body, the start of the body that
//     the whole read gives, never a CR without its LF at the cut, and the
//     whole record when it says nothing was left out.
// The first byte picks how many fields to ask for (bits 0-2), how many bytes
// a read of the device hands out (bits 5-7), and the view instead of the
// plain read (bit 4; the second byte is then the view's bound).
#include "ChunkedDevice.h"
#include "FuzzCheck.h"

#include "platform/SystemError.h"
#include "store/Records.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <optional>

using parcelo::fuzz::ChunkedDevice;
using parcelo::platform::ErrorKind;
using parcelo::platform::SystemError;
namespace store = parcelo::store;

namespace {

constexpr qint64 kChunks[] = {1, 2, 3, 7, 64, 509, 4096, 1 << 20};

std::optional<QStringList> fieldsOf(const QByteArray &bytes, int count)
{
    try {
        return store::ReadFields(bytes, count);
    } catch (const SystemError &e) {
        // Memory has no read errors: only a record that ends too early fails.
        FUZZ_CHECK(e.kind() == ErrorKind::PastEnd);
        return std::nullopt;
    }
}

void plainRead(const QByteArray &bytes, int count, qint64 chunk)
{
    const std::optional<QStringList> fields = fieldsOf(bytes, count);

    std::optional<QStringList> viaDevice;
    try {
        ChunkedDevice device(bytes, chunk);
        viaDevice = store::ReadFields(device, count);
    } catch (const SystemError &e) {
        FUZZ_CHECK(e.kind() == ErrorKind::PastEnd);
    }
    FUZZ_CHECK(fields == viaDevice);
    if (!fields)
        return;
    FUZZ_CHECK(fields->size() == count);

    // The writer quotes every field and turns a double quote (which only a
    // bare field can hold) into an apostrophe; the rest reads back unchanged.
    QStringList expected = *fields;
    for (QString &f : expected)
        f.replace(u'"', u'\'');
    FUZZ_CHECK(fieldsOf(store::EncodeQuotedRecord(*fields), count) == expected);
}

void viewRead(const QByteArray &bytes, qint64 limit, qint64 chunk)
{
    const std::optional<QStringList> whole = fieldsOf(bytes, 4);

    std::optional<store::ShownMessage> shown;
    try {
        ChunkedDevice device(bytes, chunk);
        shown = store::ReadMessageForView(device, limit);
    } catch (const SystemError &e) {
        FUZZ_CHECK(e.kind() == ErrorKind::PastEnd);
    }
    if (!shown) {
        // A record that reads whole can always be shown.
        FUZZ_CHECK(!whole);
        return;
    }
    const store::MessageRecord &r = shown->record;
    const QString &body = r.body;
    FUZZ_CHECK(body.size() <= limit);
    FUZZ_CHECK(shown->bodyBytesLeftOut >= 0);
    const std::optional<QStringList> head = fieldsOf(bytes, 3);
    FUZZ_CHECK(head && *head == (QStringList{r.date, r.sender, r.subject}));

    if (shown->bodyBytesLeftOut == 0) {
        FUZZ_CHECK(whole && *whole == (QStringList{r.date, r.sender, r.subject, body}));
        return;
    }
    // Cut: at the bound, or one before it to keep a CR LF together.
    FUZZ_CHECK(body.size() == limit || body.size() == limit - 1);
    if (!whole)
        return; // a body cut at the bound is not checked for its closing quote
    const QString &all = whole->at(3);
    // A body without quotes loses its blanks at the end when read whole, so
    // what was cut off may have been nothing but blanks.
    const QString shownText = store::TrimTrailingBlanks(body);
    FUZZ_CHECK(all.startsWith(shownText));
    FUZZ_CHECK(all.size() > body.size() || all == shownText);
    FUZZ_CHECK(!(body.endsWith(u'\r') && all.at(body.size()) == u'\n'));
    // For a record as the program writes it the count is exact.
    if (store::EncodeQuotedRecord(*whole) == bytes)
        FUZZ_CHECK(shown->bodyBytesLeftOut == all.size() - body.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int count = 1 + (data[0] & 7);
    const qint64 chunk = kChunks[data[0] >> 5];
    if (data[0] & 16) {
        if (size < 2)
            return 0;
        const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
        viewRead(bytes, data[1], chunk);
    } else {
        const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
        plainRead(bytes, count, chunk);
    }
    return 0;
}
