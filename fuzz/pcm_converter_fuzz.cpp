// The converter takes the bytes of any wave file a user plays: any PCM format the
// devices accept, cut into blocks anywhere, must convert without reading out of bounds.
#include "line/service/WaveFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using tollvane::line::PcmConverter;
    using tollvane::line::WaveFormat;
    if (size < 6)
        return 0;
    const std::uint32_t rates[] = {1000, 4000, 8000, 11025, 16000, 22050, 44100, 48000, 96000, 192000};
    const WaveFormat from =
        WaveFormat::pcm(rates[data[0] % 10], (data[1] & 1) ? 16 : 8, (data[1] & 2) ? 2 : 1);
    const std::uint32_t toRate = rates[data[2] % 10];
    const int toChannels = (data[3] & 1) ? 2 : 1;
    const std::size_t cut = 1 + data[4];
    PcmConverter converter(from, toRate, toChannels);
    std::size_t out = 0;
    for (std::size_t at = 5; at < size; at += cut) {
        const std::size_t n = std::min(cut, size - at);
        out += converter
                   .convert(QByteArray(reinterpret_cast<const char *>(data + at), static_cast<qsizetype>(n)))
                   .size();
    }
    // Never more output than the rates allow (plus the first frame).
    const double inFrames = static_cast<double>(size - 5) / from.blockAlign;
    if (static_cast<double>(out) > (inFrames * toRate / from.samplesPerSec + 2) * toChannels)
        __builtin_trap();
    return 0;
}
