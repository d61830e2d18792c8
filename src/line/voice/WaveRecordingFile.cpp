#include "line/voice/WaveRecordingFile.h"

#include "line/voice/WaveErrors.h"
#include "platform/FileUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>

namespace tollvane::line {

namespace {
std::atomic<int> g_serial{0};

// Files this process is writing right now: recovery leaves them alone. GUI thread only.
std::set<QString> &activeFiles()
{
    static std::set<QString> files;
    return files;
}

void put16(char *at, std::uint16_t v)
{
    qToLittleEndian<quint16>(v, reinterpret_cast<uchar *>(at));
}
void put32(char *at, std::uint32_t v)
{
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar *>(at));
}
} // namespace

WaveRecordingFile::~WaveRecordingFile()
{
    if (m_file.isOpen())
        m_file.close();
    activeFiles().erase(m_path);
}

bool WaveRecordingFile::isActive(const QString &path)
{
    return activeFiles().count(QFileInfo(path).absoluteFilePath()) > 0;
}

void WaveRecordingFile::create(const QString &folder, const PcmFormat &format,
                               std::uint32_t provisionalDataSize, const RecordingLabel &label)
{
    const QChar kind = label.kind == QLatin1Char('H') ? label.kind : QChar(QLatin1Char('P'));
    const QString tag = kind + files::safeFileNamePart(label.number);
    if (m_file.isOpen())
        m_file.close();
    activeFiles().erase(m_path);
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        raiseWave(apd::ecTapiWaveFail);
    // A name no other recording of this or another process uses.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = QLatin1String(kUnfinishedPrefix) +
                             QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                             QString::number(++g_serial) + QLatin1Char('-') + tag +
                             QLatin1String(kUnfinishedSuffix);
        m_path = dir.filePath(name);
        m_file.setFileName(m_path);
        if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
    }
    if (!m_file.isOpen())
        raiseWave(apd::ecTapiWaveFail);
    m_path = QFileInfo(m_path).absoluteFilePath();
    activeFiles().insert(m_path);
    m_dataBytes = 0;
    m_writeError = 0;

    char header[kHeaderSize];
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, static_cast<std::uint32_t>(kHeaderSize - 8 + provisionalDataSize));
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    put32(header + 16, kFmtSize);
    put16(header + 20, 1); // PCM
    put16(header + 22, format.channels);
    put32(header + 24, format.samplesPerSec);
    put32(header + 28, format.avgBytesPerSec());
    put16(header + 32, format.blockAlign());
    put16(header + 34, format.bitsPerSample);
    put16(header + 36, 0); // no extra format bytes
    std::memcpy(header + 38, "data", 4);
    put32(header + 42, provisionalDataSize);
    if (m_file.write(header, kHeaderSize) != kHeaderSize) {
        m_writeError = errno;
        raiseWave(0, kMmioWriteError);
    }
}

void WaveRecordingFile::append(const char *data, qint64 size)
{
    if (!m_file.isOpen())
        raiseWave(0, kMmioWriteError);
    errno = 0;
    const qint64 written = m_file.write(data, size);
    const int error = errno; // the unbuffered write's own, before anything else runs
    if (written > 0)
        m_dataBytes += written;
    if (written != size) {
        m_writeError = error != 0 ? error : EIO;
        raiseWave(0, kMmioWriteError);
    }
}

RecordingLabel WaveRecordingFile::labelOf(const QString &unfinishedName)
{
    const QLatin1String prefix(kUnfinishedPrefix), suffix(kUnfinishedSuffix);
    RecordingLabel label;
    if (!unfinishedName.startsWith(prefix) || !unfinishedName.endsWith(suffix))
        return label;
    // "<pid>-<n>-<kind><number>": the number may hold '-' itself.
    const QString middle = unfinishedName.mid(prefix.size(), unfinishedName.size() - prefix.size() - suffix.size());
    const QString tag = middle.section(QLatin1Char('-'), 2);
    if (tag.isEmpty() || (tag[0] != QLatin1Char('P') && tag[0] != QLatin1Char('H')))
        return label;
    label.kind = tag[0];
    label.number = tag.mid(1);
    return label;
}

bool WaveRecordingFile::fixSizes(QFile &file, qint64 dataBytes)
{
    char size[4];
    put32(size, static_cast<std::uint32_t>(kHeaderSize - 8 + dataBytes + (dataBytes & 1)));
    if (!file.seek(4) || file.write(size, 4) != 4)
        return false;
    put32(size, static_cast<std::uint32_t>(dataBytes));
    if (!file.seek(kHeaderSize - 4) || file.write(size, 4) != 4)
        return false;
    if (dataBytes & 1) { // RIFF pads odd chunks
        if (!file.seek(kHeaderSize + dataBytes) || file.write("\0", 1) != 1)
            return false;
    }
    return file.flush();
}

void WaveRecordingFile::close()
{
    if (!m_file.isOpen())
        raiseWave(0, kWaveFileError);
    const bool fixed = m_file.resize(kHeaderSize + m_dataBytes) && fixSizes(m_file, m_dataBytes);
    m_file.close();
    activeFiles().erase(m_path);
    if (!fixed || m_file.error() != QFileDevice::NoError)
        raiseWave(0, kWaveFileError);
}

void WaveRecordingFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    activeFiles().erase(m_path);
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

void WaveRecordingFile::forget()
{
    if (m_file.isOpen())
        m_file.close();
    activeFiles().erase(m_path);
    m_path.clear();
    m_dataBytes = 0;
}

} // namespace tollvane::line
