#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The 18-byte wave format record (the extended wave format header's layout).
namespace tollvane::voiceconv {

constexpr std::uint16_t kFormatPcm = 1;
constexpr int kFormatRecordSize = 18;

struct WaveFormatRecord {
    std::uint16_t formatTag = kFormatPcm;
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 8000;
    std::uint32_t avgBytesPerSec = 16000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t extraSize = 0;

    int frameSize() const { return blockAlign; }
    QByteArray toBytes() const; // always 18 bytes, extra size included
};

// The record for a conversion target from (bits, channels, rate).
WaveFormatRecord buildWaveFormat(int bits, int channels, std::uint32_t rate);

// The line's voice format: PCM, 16 bits, one channel, 8000 samples per second.
WaveFormatRecord LineVoiceFormat();

// PCM, 8 or 16 bits, 1 or 2 channels, 4000 to 100000 samples per second, and a block
// alignment that matches (a record that lies about it cannot be read frame by frame).
bool IsConvertiblePcm(const WaveFormatRecord &format);

// Reads a "fmt " chunk's content: at least 16 bytes; a shorter one gives nothing.
std::optional<WaveFormatRecord> parseWaveFormat(const QByteArray &chunk);

} // namespace tollvane::voiceconv
