#include "voiceconv/WaveFormat.h"

#include <QtEndian>

namespace tollvane::voiceconv {

QByteArray WaveFormatRecord::toBytes() const
{
    QByteArray out(kFormatRecordSize, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint16>(formatTag, p);
    qToLittleEndian<quint16>(channels, p + 2);
    qToLittleEndian<quint32>(samplesPerSec, p + 4);
    qToLittleEndian<quint32>(avgBytesPerSec, p + 8);
    qToLittleEndian<quint16>(blockAlign, p + 12);
    qToLittleEndian<quint16>(bitsPerSample, p + 14);
    qToLittleEndian<quint16>(extraSize, p + 16);
    return out;
}

WaveFormatRecord buildWaveFormat(int bits, int channels, std::uint32_t rate)
{
    WaveFormatRecord f;
    f.formatTag = kFormatPcm;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = rate;
    f.bitsPerSample = static_cast<std::uint16_t>(bits);
    f.blockAlign = static_cast<std::uint16_t>(bits * channels / 8);
    f.avgBytesPerSec = f.blockAlign * rate;
    f.extraSize = 0;
    return f;
}

WaveFormatRecord LineVoiceFormat() { return buildWaveFormat(16, 1, 8000); }

bool IsConvertiblePcm(const WaveFormatRecord &f)
{
    return f.formatTag == kFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           (f.channels == 1 || f.channels == 2) && f.samplesPerSec >= 4000 && f.samplesPerSec <= 100000 &&
           f.blockAlign == f.bitsPerSample / 8 * f.channels;
}

std::optional<WaveFormatRecord> parseWaveFormat(const QByteArray &chunk)
{
    if (chunk.size() < 16)
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(chunk.constData());
    WaveFormatRecord f;
    f.formatTag = qFromLittleEndian<quint16>(p);
    f.channels = qFromLittleEndian<quint16>(p + 2);
    f.samplesPerSec = qFromLittleEndian<quint32>(p + 4);
    f.avgBytesPerSec = qFromLittleEndian<quint32>(p + 8);
    f.blockAlign = qFromLittleEndian<quint16>(p + 12);
    f.bitsPerSample = qFromLittleEndian<quint16>(p + 14);
    f.extraSize = chunk.size() >= 18 ? qFromLittleEndian<quint16>(p + 16) : 0;
    return f;
}

} // namespace tollvane::voiceconv
