#include "line/service/WaveFormat.h"

#include <cmath>
#include <cstring>

namespace tollvane::line {

WaveFormat WaveFormat::pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels)
{
    WaveFormat f;
    f.formatTag = 1;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

bool WaveFormat::isPlayablePcm() const
{
    return formatTag == 1 && (bitsPerSample == 8 || bitsPerSample == 16) &&
           (channels == 1 || channels == 2) && samplesPerSec >= 1000 && samplesPerSec <= 192000 &&
           blockAlign == channels * bitsPerSample / 8 && avgBytesPerSec == samplesPerSec * blockAlign;
}

PcmConverter::PcmConverter(const WaveFormat &from, std::uint32_t toRate, int toChannels)
    : m_from(from), m_toRate(toRate), m_toChannels(toChannels),
      m_step(static_cast<double>(from.samplesPerSec) / static_cast<double>(toRate))
{
}

std::vector<std::int16_t> PcmConverter::convert(const QByteArray &bytes)
{
    if (m_from.bitsPerSample == 16 && m_from.samplesPerSec == m_toRate && m_from.channels == m_toChannels &&
        m_partial.isEmpty() && bytes.size() % m_from.blockAlign == 0) {
        // Already the target format: the samples as they are (little-endian, as we run).
        std::vector<std::int16_t> same(static_cast<std::size_t>(bytes.size() / 2));
        std::memcpy(same.data(), bytes.constData(), same.size() * 2);
        return same;
    }
    const int align = m_from.blockAlign;
    QByteArray data = m_partial + bytes;
    const qsizetype frames = data.size() / align;
    m_partial = data.mid(frames * align);

    // Decode to 16-bit frames of the source channel count.
    const int inChannels = m_from.channels;
    std::vector<std::int16_t> in(static_cast<std::size_t>(frames * inChannels));
    const auto *raw = reinterpret_cast<const unsigned char *>(data.constData());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (m_from.bitsPerSample == 8)
            in[i] = static_cast<std::int16_t>((raw[i] - 128) * 256);
        else
            in[i] = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }

    auto sample = [&](qsizetype frame, int channel) -> double {
        const int c = inChannels == 1 ? 0 : channel;
        return frame < 0 ? m_prev[c] : in[static_cast<std::size_t>(frame * inChannels + c)];
    };

    std::vector<std::int16_t> out;
    if (frames == 0)
        return out;
    if (!m_havePrev) {
        // The stream starts on its first frame.
        m_prev[0] = in[0];
        m_prev[1] = in[inChannels == 1 ? 0 : 1];
        m_havePrev = true;
    }
    out.reserve(static_cast<std::size_t>(frames / m_step + 2) * m_toChannels);
    // Output frame k lies at input position k * from / to, counted exactly in integers
    // over the whole stream, so the result does not depend on how it was cut in blocks.
    // Index -1 (relative to this chunk) is m_prev, the last frame of the chunk before.
    const auto fromRate = static_cast<std::int64_t>(m_from.samplesPerSec);
    const auto toRate = static_cast<std::int64_t>(m_toRate);
    while (true) {
        const std::int64_t at = m_outFrames * fromRate;
        const qsizetype i = static_cast<qsizetype>(at / toRate - m_inFrames);
        const std::int64_t rest = at % toRate;
        // On a frame exactly, that frame alone; between two, both must be here.
        if (i >= frames || (rest > 0 && i + 1 >= frames))
            break;
        const double frac = static_cast<double>(rest) / static_cast<double>(toRate);
        double value[2];
        for (int c = 0; c < 2; ++c)
            value[c] = rest > 0 ? sample(i, c) * (1 - frac) + sample(i + 1, c) * frac : sample(i, c);
        if (m_toChannels == 1) {
            const double mono = inChannels == 1 ? value[0] : (value[0] + value[1]) / 2;
            out.push_back(static_cast<std::int16_t>(std::lround(mono)));
        } else {
            const double left = value[0];
            const double right = inChannels == 1 ? value[0] : value[1];
            out.push_back(static_cast<std::int16_t>(std::lround(left)));
            out.push_back(static_cast<std::int16_t>(std::lround(right)));
        }
        ++m_outFrames;
    }
    m_inFrames += frames;
    m_prev[0] = in[static_cast<std::size_t>((frames - 1) * inChannels)];
    m_prev[1] = in[static_cast<std::size_t>((frames - 1) * inChannels + (inChannels == 1 ? 0 : 1))];
    return out;
}

} // namespace tollvane::line
