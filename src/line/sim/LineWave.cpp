#include "line/sim/LineWave.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace tollvane::line::sim {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kLineRate = 8000;
// A far end plays greetings and test signals, not albums: refuse anything longer.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

std::uint32_t le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

std::uint16_t le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return std::uint16_t(u[0] | u[1] << 8);
}

// One sample as a value in -32768..32767.
int sampleAt(const char *p, int bits)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    switch (bits) {
    case 8:
        return (int(u[0]) - 128) << 8;
    case 16:
        return std::int16_t(le16(p));
    case 24:
        return std::int32_t(std::uint32_t(u[0]) << 8 | std::uint32_t(u[1]) << 16 |
                            std::uint32_t(u[2]) << 24) >>
               16;
    case 32:
        return std::int32_t(le32(p)) >> 16;
    }
    return 0;
}

void putLe16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void putLe32(QByteArray &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

LineWaveResult failure(const QString &text)
{
    LineWaveResult r;
    r.error = text;
    return r;
}

} // namespace

LineWaveResult decodeLineWave(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return failure(QStringLiteral("not a RIFF/WAVE file"));

    std::uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFormat = false;
    const char *pcm = nullptr;
    qint64 pcmBytes = 0;
    qint64 at = 12;
    while (at + 8 <= size) {
        const std::uint32_t chunkSize = le32(data + at + 4);
        const qint64 body = at + 8;
        const qint64 available = std::min<qint64>(chunkSize, size - body);
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (available < 16)
                return failure(QStringLiteral("the format chunk is too short"));
            formatTag = le16(data + body);
            channels = le16(data + body + 2);
            rate = le32(data + body + 4);
            blockAlign = le16(data + body + 12);
            bits = le16(data + body + 14);
            if (formatTag == kFormatExtensible) {
                // The sub-format GUID's first two bytes are the real format tag.
                if (available < 40)
                    return failure(QStringLiteral("the extensible format chunk is too short"));
                formatTag = le16(data + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(data + at, "data", 4) == 0 && !pcm) {
            pcm = data + body;
            pcmBytes = available; // a truncated file plays what it has
        }
        at = body + qint64(chunkSize) + (chunkSize & 1);
    }
    if (!haveFormat)
        return failure(QStringLiteral("no format chunk"));
    if (formatTag != kFormatPcm)
        return failure(
            QStringLiteral("not PCM (format %1); only PCM wave files can be played").arg(formatTag));
    if (channels == 0 || rate == 0 || rate > 384000 || !(bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return failure(QStringLiteral("unsupported PCM layout (%1 channels, %2/s, %3 bits)")
                           .arg(channels)
                           .arg(rate)
                           .arg(bits));
    const int bytesPerSample = bits / 8;
    if (blockAlign < channels * bytesPerSample)
        return failure(QStringLiteral("inconsistent block alignment"));
    if (!pcm)
        return failure(QStringLiteral("no data chunk"));

    // Mix down to mono at the file's rate.
    const qint64 frames = pcmBytes / blockAlign;
    std::vector<int> mono(static_cast<std::size_t>(frames));
    for (qint64 f = 0; f < frames; ++f) {
        const char *frame = pcm + f * blockAlign;
        long sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(frame + c * bytesPerSample, bits);
        mono[std::size_t(f)] = int(sum / channels);
    }

    // Linear interpolation to 8000/s: enough for voice and tones on a telephone line.
    LineWaveResult result;
    if (frames == 0)
        return result;
    const qint64 outCount = frames * kLineRate / rate;
    result.samples.reserve(std::size_t(outCount));
    for (qint64 i = 0; i < outCount; ++i) {
        const double pos = double(i) * rate / kLineRate;
        const auto left = std::size_t(pos);
        const std::size_t right = std::min(left + 1, mono.size() - 1);
        const double frac = pos - double(left);
        const double v = mono[left] * (1.0 - frac) + mono[right] * frac;
        result.samples.push_back(std::int16_t(std::clamp(int(v), -32768, 32767)));
    }
    return result;
}

LineWaveResult readLineWave(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > kMaxFileBytes)
        return failure(QStringLiteral("%1 is too large").arg(path));
    LineWaveResult r = decodeLineWave(file.readAll());
    if (!r.ok())
        r.error = QStringLiteral("%1: %2").arg(path, r.error);
    return r;
}

QString writeLineWave(const QString &path, const std::vector<std::int16_t> &samples)
{
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray out;
    out.reserve(int(46 + dataBytes));
    out.append("RIFF");
    putLe32(out, 4 + 26 + 8 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    putLe32(out, 18);
    putLe16(out, kFormatPcm);
    putLe16(out, 1);
    putLe32(out, kLineRate);
    putLe32(out, kLineRate * 2);
    putLe16(out, 2);
    putLe16(out, 16);
    putLe16(out, 0); // no extra format bytes
    out.append("data");
    putLe32(out, dataBytes);
    for (std::int16_t s : samples)
        putLe16(out, std::uint16_t(s));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    file.write(out);
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace tollvane::line::sim
