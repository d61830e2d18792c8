#pragma once

#include "voiceconv/WaveFormat.h"

#include <cstddef>
#include <cstdint>

// The program's own sample arithmetic: frames to 16-bit mono, the rate changed by
// dropping or repeating whole samples (no interpolation, no filtering), with a step
// counter that starts afresh for every block.
namespace tollvane::voiceconv {

// The most samples ConvertPcmBlock can emit for `frames` source frames.
std::size_t maxConvertedSamples(std::size_t frames, std::uint32_t sourceRate, std::uint32_t targetRate);

// Converts `n` bytes of `source` frames (a partial frame at the end is ignored) into
// `out`, which holds maxConvertedSamples(n / frameSize, ...) samples. Returns the
// number of samples written.
std::size_t ConvertPcmBlock(const std::uint8_t *data, std::size_t n, const WaveFormatRecord &source,
                            std::uint32_t targetRate, std::int16_t *out);

} // namespace tollvane::voiceconv
