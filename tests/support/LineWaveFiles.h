#pragma once

// Line-format wave files (8000/s, 16 bits, mono, 18-byte fmt chunk) for the tests that
// feed the line device or check what it recorded.
#include "platform/Riff.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace tollvane::testing {

inline QByteArray toBytes(const std::vector<std::int16_t> &samples)
{
    QByteArray b(static_cast<qsizetype>(samples.size() * 2), '\0');
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], reinterpret_cast<uchar *>(b.data()) + 2 * i);
    return b;
}

// A line-format wave file holding `samples`.
inline void writeWave(const QString &path, const std::vector<std::int16_t> &samples)
{
    RiffFile f(path, RiffFile::Mode::Write);
    f.createForm(riff::kRiff, FourCC("WAVE"));
    f.createChunk(FourCC("fmt "));
    f.write(QByteArray::fromHex("0100"
                                "0100"
                                "401f0000"
                                "803e0000"
                                "0200"
                                "1000"
                                "0000"));
    f.ascend();
    f.createChunk(FourCC("data"));
    f.write(toBytes(samples));
    f.close();
}

struct WaveFile {
    QByteArray fmt;
    QByteArray data;
};

inline WaveFile readWave(const QString &path)
{
    RiffFile f(path, RiffFile::Mode::Read);
    f.descendForm(riff::kRiff, FourCC("WAVE"));
    WaveFile w;
    f.descend(FourCC("fmt "));
    w.fmt = f.readAll();
    f.ascend();
    f.descend(FourCC("data"));
    w.data = f.readAll();
    return w;
}

} // namespace tollvane::testing
