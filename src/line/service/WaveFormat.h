#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// PCM wave formats and the conversion the wave mapper does between them.
namespace tollvane::line {

struct WaveFormat {
    std::uint16_t formatTag = 1; // 1 = PCM, the only kind the devices take
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 8000;
    std::uint32_t avgBytesPerSec = 16000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;

    static WaveFormat pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);
    // 8000/s, 16 bits, mono: the line's own format.
    static WaveFormat line() { return pcm(8000, 16, 1); }
    // PCM of 8 or 16 bits, one or two channels, a rate from 1000 to 192000, with the
    // block alignment and byte rate that follow from them.
    bool isPlayablePcm() const;
    bool operator==(const WaveFormat &) const = default;
};

// Converts PCM bytes of one format into 16-bit samples of another rate and channel
// count (interleaved), block after block as one stream: the interpolation carries on
// across calls, and a sample split between two calls is joined. Linear interpolation
// for the rate, averaging for two channels to one, copying for one to two.
class PcmConverter {
public:
    PcmConverter(const WaveFormat &from, std::uint32_t toRate, int toChannels);

    std::vector<std::int16_t> convert(const QByteArray &bytes);

private:
    WaveFormat m_from;
    std::uint32_t m_toRate;
    int m_toChannels;
    double m_step;                // input frames per output frame
    std::int64_t m_outFrames = 0; // output frames made so far
    std::int64_t m_inFrames = 0;  // input frames of the chunks before this one
    bool m_havePrev = false;      // m_prev is the frame before the chunk (index -1)
    std::int16_t m_prev[2] = {0, 0};
    QByteArray m_partial; // bytes of an incomplete input frame
};

} // namespace tollvane::line
