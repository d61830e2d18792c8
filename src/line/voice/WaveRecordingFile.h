#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

// The recording being made: a RIFF/WAVE file with the 18-byte "fmt " chunk, written
// block by block in the home folder's "wavers" folder under a name that marks it as
// unfinished ("~rec-<pid>-<n>-<kind><number>.part.wav"). Its layout is fixed (RIFF
// header, "fmt " chunk, "data" chunk header, then the samples) so that a file left
// behind by a crash can be mended at the next start (RecordingRecovery.h); the kind
// and number in its name say what the mended file is to be called.
//
// Every block is written straight through to the file (unbuffered), so that a full
// disk shows at the write that hit it and not later at close.
namespace tollvane::line {

struct PcmFormat {
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 8000;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t avgBytesPerSec() const { return samplesPerSec * bitsPerSample / 8; }
    std::uint16_t blockAlign() const { return static_cast<std::uint16_t>(bitsPerSample * channels / 8); }
};

// What a recording is, for the name it is kept under when nobody saves it (a crash, a
// full disk, a failed save): a caller's message 'P' or a conversation 'H', and the
// number it was made with.
struct RecordingLabel {
    QChar kind = QLatin1Char('P');
    QString number;
    bool operator==(const RecordingLabel &) const = default;
};

class WaveRecordingFile {
public:
    static constexpr int kFmtSize = 18;
    static constexpr int kHeaderSize = 12 + 8 + kFmtSize + 8; // where the samples start
    static constexpr const char *kUnfinishedPrefix = "~rec-";
    static constexpr const char *kUnfinishedSuffix = ".part.wav";

    WaveRecordingFile() = default;
    ~WaveRecordingFile(); // an open file is closed as it stands (it stays recoverable)
    WaveRecordingFile(const WaveRecordingFile &) = delete;
    WaveRecordingFile &operator=(const WaveRecordingFile &) = delete;

    // Creates a new unfinished file in `folder` (made when missing) with a provisional
    // "data" size, its name carrying `label`. Not created: ETapiWaveFail -13936; header
    // not written: "MMIO Write Error".
    void create(const QString &folder, const PcmFormat &format, std::uint32_t provisionalDataSize,
                const RecordingLabel &label = {});
    // Appends samples to the "data" chunk; a failed or short write raises "MMIO Write Error"
    // and leaves the file holding every byte written before it.
    void append(const char *data, qint64 size);
    // Fixes the "data" and RIFF sizes and closes; failure raises "TAPI wave file error".
    void close();
    // Closes and deletes the file.
    void discard();
    // Lets go of the file without touching it (it was moved, or kept as a message).
    void forget();

    bool isOpen() const { return m_file.isOpen(); }
    const QString &path() const { return m_path; }
    qint64 dataBytes() const { return m_dataBytes; }
    // The system's error number of the write that failed ("MMIO Write Error"), 0 when
    // none did: ENOSPC for a full disk.
    int writeError() const { return m_writeError; }

    // True while this process writes the file at `path` (recovery must not touch it).
    static bool isActive(const QString &path);
    // The label an unfinished file's name carries; a name without one (or with a kind
    // that is neither 'P' nor 'H') is a caller's message of unknown number.
    static RecordingLabel labelOf(const QString &unfinishedName);
    // Writes the sizes of a file laid out as above whose samples take `dataBytes`.
    static bool fixSizes(QFile &file, qint64 dataBytes);

private:
    QFile m_file;
    QString m_path;
    qint64 m_dataBytes = 0;
    int m_writeError = 0;
};

} // namespace tollvane::line
