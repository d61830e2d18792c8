#include "platform/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tollvane::gbk {

QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

QString decode(const char *data, qsizetype size)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(QByteArrayView(data, size));
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Length of the GB18030 character starting at bytes[i]; invalid lead bytes count as one.
static qsizetype charLength(const QByteArray &bytes, qsizetype i)
{
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x81 || b0 == 0xFF)
        return 1;
    if (i + 1 >= bytes.size())
        return 1;
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    if (b1 >= 0x30 && b1 <= 0x39)
        return 4; // four-byte sequence: lead, digit, lead, digit
    return 2;
}

QByteArray cutToCapacity(const QByteArray &bytes, qsizetype capacity)
{
    if (capacity <= 0)
        return {};
    if (bytes.size() <= capacity)
        return bytes;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = charLength(bytes, i);
        if (i + n > capacity)
            break;
        i += n;
    }
    return bytes.left(i);
}

QByteArray encodeCut(const QString &text, qsizetype capacity) { return cutToCapacity(encode(text), capacity); }

qsizetype byteLength(const QString &text) { return encode(text).size(); }

} // namespace tollvane::gbk
