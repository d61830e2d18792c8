#include "voiceconv/PcmBlockConverter.h"

#include <cmath>

namespace tollvane::voiceconv {
namespace {

std::int16_t readS16(const std::uint8_t *p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

std::int16_t monoSample(const std::uint8_t *frame, const WaveFormatRecord &f)
{
    if (f.bitsPerSample == 8) {
        if (f.channels == 1)
            return static_cast<std::int16_t>((frame[0] - 128) * 256);
        return static_cast<std::int16_t>(((frame[0] + frame[1]) / 2 - 128) * 256);
    }
    if (f.channels == 1)
        return readS16(frame);
    // floor((L + R) / 2): an arithmetic shift floors negative sums too
    const int sum = readS16(frame) + readS16(frame + 2);
    return static_cast<std::int16_t>(sum >> 1);
}

} // namespace

std::size_t maxConvertedSamples(std::size_t frames, std::uint32_t sourceRate, std::uint32_t targetRate)
{
    if (sourceRate == 0)
        return 0;
    return static_cast<std::size_t>(static_cast<std::uint64_t>(frames) * targetRate / sourceRate) + 1;
}

std::size_t ConvertPcmBlock(const std::uint8_t *data, std::size_t n, const WaveFormatRecord &source,
                            std::uint32_t targetRate, std::int16_t *out)
{
    const std::size_t frameSize = source.frameSize();
    if (frameSize == 0)
        return 0;
    const std::size_t frames = n / frameSize;
    const std::int64_t S = source.samplesPerSec;
    const std::int64_t D = targetRate;
    std::size_t written = 0;
    if (S > D) {
        std::int64_t counter = S / 2;
        for (std::size_t i = 0; i < frames; ++i) {
            if (counter < D) {
                out[written++] = monoSample(data + i * frameSize, source);
                counter += S - D;
            } else {
                counter -= D;
            }
        }
    } else {
        std::int64_t counter = D / 2;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::int16_t s = monoSample(data + i * frameSize, source);
            out[written++] = s;
            while (counter >= S) {
                counter -= S;
                out[written++] = s;
            }
            counter += D - S;
        }
    }
    return written;
}

} // namespace tollvane::voiceconv
