// SPDX-License-Identifier: MIT
// A device over a byte array that hands out at most a few bytes per read, as
// a file on a network share may. The record reader pulls its data in chunks
// and must read the same fields however the data arrives, so the record
// target reads each input once from memory and once through this device and
// compares. It knows its size and seeks, as a file does (the message view's
// reader looks at the last bytes of the file).
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace parcelo::fuzz {

class ChunkedDevice : public QIODevice
{
public:
    ChunkedDevice(QByteArray bytes, qint64 chunk) : m_bytes(std::move(bytes)), m_chunk(std::max<qint64>(chunk, 1))
    {
        // Unbuffered: every read reaches readData, so the chunks are what the
        // reader sees.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 n = std::min({maxSize, m_chunk, qint64(m_bytes.size()) - at});
        if (n <= 0)
            return 0;
        std::memcpy(data, m_bytes.constData() + at, static_cast<size_t>(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_chunk;
};

} // namespace parcelo::fuzz
