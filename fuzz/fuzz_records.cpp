// Fuzz target for the record reader that every reader of the post office
// shares. Any bytes may sit in a shared directory: the reader must answer
// with fields or with SystemError, never crash, hang or read out of bounds.
// The first byte picks how many fields to ask for and whether to read from
// memory or through a device in chunks (the path the mailbox listing takes).
#include "platform/SystemError.h"
#include "store/Records.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int count = 1 + (data[0] & 7);
    const bool viaDevice = data[0] & 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        QStringList fields;
        if (viaDevice) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            fields = parcelo::store::ReadFields(buffer, count);
        } else {
            fields = parcelo::store::ReadFields(bytes, count);
        }
        if (fields.size() != count)
            __builtin_trap(); // a reader that returns fewer fields than asked is a fault
        // What was read can be written again.
        (void)parcelo::store::EncodeQuotedRecord(fields);
    } catch (const parcelo::platform::SystemError &) {
    }
    return 0;
}
