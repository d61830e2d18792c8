#pragma once

#include <QByteArray>
#include <QString>

// Greetings are stored the way the line plays them: RIFF/WAVE, PCM, 8000 samples
// per second, 16 bits, one channel, with an 18-byte format chunk.
namespace tollvane::app {

inline constexpr int kGreetingRate = 8000;
inline constexpr int kGreetingBits = 16;
inline constexpr int kGreetingChannels = 1;

// Writes `pcm` (16-bit little-endian mono samples at 8000/s) as a wave file.
// Raises RiffError (platform/Riff.h) on failure.
void writeGreetingWave(const QString &path, const QByteArray &pcm);

} // namespace tollvane::app
