#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Wave files at the far end of the simulated exchange: what a far end plays is read in
// any PCM format and turned into line audio (8000/s, 16 bits, mono); what it records is
// written in the line's own format (a RIFF/WAVE file with an 18-byte format chunk).
namespace tollvane::line::sim {

struct LineWaveResult {
    std::vector<std::int16_t> samples; // 8000/s mono
    QString error;                     // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Reads a PCM wave file (8, 16, 24 or 32 bits, any rate, any number of channels) and
// converts it. A file that cannot be read or is not PCM gives an error text.
LineWaveResult readLineWave(const QString &path);
// The same from bytes already in memory.
LineWaveResult decodeLineWave(const QByteArray &bytes);

// Writes `samples` as an 8000/s 16-bit mono wave file. Returns an error text, empty on success.
QString writeLineWave(const QString &path, const std::vector<std::int16_t> &samples);

} // namespace tollvane::line::sim
