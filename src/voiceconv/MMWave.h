#pragma once

#include "voiceconv/WaveFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

// The wave object: a source wave file held open for reading its format, its
// sample data, its INFO text entries and its DISP items, and the conversion of
// that source into another PCM format.
namespace tollvane::voiceconv {

class EMMWaveError : public std::runtime_error {
public:
    explicit EMMWaveError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

namespace waveerror {
inline const char *const kInvalidParam = "Invalid param passed!";
inline const char *const kNotConvertible = "This wave file is not valid for conversion";
inline const char *const kUnableToConvert = "Unable to convert wave file";
inline const char *const kInvalidWaveFile = "Invalid wave file...";
} // namespace waveerror

struct InfoEntry {
    QByteArray id;   // four characters, e.g. "INAM"
    QByteArray text; // without the terminating zero
};

struct DispItem {
    std::uint32_t clipboardType = 0; // 1 text, 8 device-independent bitmap
    QByteArray content;              // the text with its zero byte, or the bitmap
};

// Hooks for the conversion loop: the free space of a folder (injectable for tests)
// and a call after every block that lets pending window messages run.
struct ConversionHooks {
    std::function<std::optional<std::int64_t>(const QString &folder)> freeSpace;
    std::function<void(std::int64_t done, std::int64_t total)> afterBlock;
};

class TMMWave {
public:
    // Drops what is held, then reads `path`. A file that exists but is not a RIFF
    // WAVE file raises "Invalid wave file..."; a missing file leaves the object empty.
    void open(const QString &path);
    void close();
    bool isOpen() const { return m_open; }

    const QString &fileName() const { return m_path; }
    const WaveFormatRecord &format() const { return m_format; }
    bool hasFormat() const { return m_hasFormat; }
    std::int64_t dataOffset() const { return m_dataOffset; }
    std::uint32_t dataSize() const { return m_dataSize; }
    const QList<InfoEntry> &infoEntries() const { return m_info; }
    const QList<DispItem> &dispItems() const { return m_disp; }

    // Converts the held source into `targetPath` in `target`. Completes with the
    // target written, or raises EMMWaveError with one of the waveerror texts.
    void ConvertWaveFile(const QString &targetPath, const WaveFormatRecord *target, std::int64_t inputBufferSize,
                         const ConversionHooks &hooks = {});

private:
    QString m_path;
    bool m_open = false;
    bool m_hasFormat = false;
    WaveFormatRecord m_format;
    std::int64_t m_dataOffset = 0;
    std::uint32_t m_dataSize = 0;
    QList<InfoEntry> m_info;
    QList<DispItem> m_disp;
};

// The wave-file component: a TMMWave with its input buffer size.
class TMMWaveFile {
public:
    static constexpr std::int64_t kDefaultInputBuffer = 100000;
    TMMWave &Wave() { return m_wave; }
    std::int64_t InputBufferSize() const { return m_inputBuffer; }
    void setInputBufferSize(std::int64_t size) { m_inputBuffer = size; }

private:
    TMMWave m_wave;
    std::int64_t m_inputBuffer = kDefaultInputBuffer;
};

} // namespace tollvane::voiceconv
