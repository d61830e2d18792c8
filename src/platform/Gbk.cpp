#include "platform/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tollvane::gbk {

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

namespace {
// Most stored text (keys, numbers, paths) is ASCII, which GB18030 keeps byte for byte;
// creating an ICU converter for it would cost far more than the text itself.
bool isAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
} // namespace

QString decode(const char *data, qsizetype size)
{
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    // One converter per thread, reset for every text: opening an ICU converter costs
    // more than decoding a name, and a contact file has millions of them.
    thread_local QStringDecoder decoder("GB18030");
    decoder.resetState();
    return decoder.decode(QByteArrayView(data, size));
}

QByteArray encode(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Length of the GB18030 character starting at bytes[i]. A byte that starts no valid
// sequence (or a sequence cut short by the end) counts as one, as the decoder reads it.
static qsizetype charLength(const QByteArray &bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x81 || b0 == 0xFF || i + 1 >= bytes.size())
        return 1;
    const unsigned char b1 = at(i + 1);
    if (b1 >= 0x30 && b1 <= 0x39) { // four bytes: lead, digit, lead, digit
        if (i + 3 < bytes.size() && at(i + 2) >= 0x81 && at(i + 2) <= 0xFE && at(i + 3) >= 0x30 &&
            at(i + 3) <= 0x39)
            return 4;
        return 1;
    }
    if ((b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFE))
        return 2;
    return 1;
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

QByteArray encodeCut(const QString &text, qsizetype capacity)
{
    return cutToCapacity(encode(text), capacity);
}

qsizetype byteLength(const QString &text)
{
    return encode(text).size();
}

} // namespace tollvane::gbk
