#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <utility>
#include <vector>

// Builds RIFF/WAVE files byte by byte, including broken ones.
struct WaveBuilder {
    QByteArray body; // everything after "WAVE"

    static QByteArray le16(std::uint16_t v)
    {
        QByteArray b(2, '\0');
        qToLittleEndian<quint16>(v, b.data());
        return b;
    }
    static QByteArray le32(std::uint32_t v)
    {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(v, b.data());
        return b;
    }
    static QByteArray fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                          int size = 16, int blockAlign = -1)
    {
        const std::uint16_t align = blockAlign < 0 ? bits * channels / 8 : static_cast<std::uint16_t>(blockAlign);
        QByteArray f = le16(tag) + le16(channels) + le32(rate) + le32(align * rate) + le16(align) + le16(bits);
        if (size >= 18)
            f += le16(0);
        return f.left(size);
    }
    WaveBuilder &chunk(const char *id, const QByteArray &content, int declaredSize = -1)
    {
        body += QByteArray(id, 4) + le32(declaredSize < 0 ? content.size() : declaredSize) + content;
        if (content.size() % 2)
            body += '\0';
        return *this;
    }
    QByteArray bytes(int riffSize = -1) const
    {
        return "RIFF" + le32(riffSize < 0 ? body.size() + 4 : riffSize) + "WAVE" + body;
    }
    bool save(const QString &path, int riffSize = -1) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes(riffSize)) == bytes(riffSize).size();
    }
    static QByteArray samples16(const std::vector<std::int16_t> &s)
    {
        QByteArray b;
        for (std::int16_t v : s)
            b += le16(static_cast<std::uint16_t>(v));
        return b;
    }
};
