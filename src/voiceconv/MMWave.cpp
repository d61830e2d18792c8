#include "voiceconv/MMWave.h"

#include "voiceconv/PcmBlockConverter.h"

#include "platform/Riff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QtEndian>

#include <memory>
#include <vector>

namespace tollvane::voiceconv {
namespace {

[[noreturn]] void fail(const char *text) { throw EMMWaveError(QString::fromLatin1(text)); }

// INFO sub-chunks hold zero-terminated text; keep what comes before the first zero.
QByteArray infoText(const QByteArray &content)
{
    const qsizetype zero = content.indexOf('\0');
    return zero < 0 ? content : content.left(zero);
}

void readInfoList(RiffFile &file, QList<InfoEntry> &info)
{
    while (!file.atEnd()) {
        const Chunk entry = file.descend();
        const QByteArray text = infoText(file.readAll());
        if (!text.isEmpty())
            info.append({QByteArray(entry.id.c.data(), 4), text});
        file.ascend();
    }
}

// "w" + a hex number from 1 to 256 + ".TMP" in `folder`, not naming an existing file.
QString temporaryNameIn(const QString &folder)
{
    const int start = QRandomGenerator::global()->bounded(1, 257);
    for (int i = 0; i < 256; ++i) {
        const int n = (start - 1 + i) % 256 + 1;
        const QString name =
            QDir(folder).filePath(QStringLiteral("w%1.TMP").arg(QString::number(n, 16).toUpper()));
        if (!QFileInfo::exists(name))
            return name;
    }
    return {};
}

std::optional<std::int64_t> defaultFreeSpace(const QString &folder)
{
    QStorageInfo storage(folder);
    if (!storage.isValid())
        return std::nullopt;
    return storage.bytesAvailable();
}

QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

} // namespace

void TMMWave::close()
{
    m_path.clear();
    m_open = false;
    m_hasFormat = false;
    m_format = {};
    m_dataOffset = 0;
    m_dataSize = 0;
    m_info.clear();
    m_disp.clear();
}

void TMMWave::open(const QString &path)
{
    close();
    if (!QFileInfo(path).isFile())
        return;
    bool haveData = false;
    try {
        RiffFile file(path, RiffFile::Mode::Read);
        file.descendForm(riff::kRiff, FourCC("WAVE"));
        while (!file.atEnd()) {
            const Chunk chunk = file.descend();
            if (chunk.id == FourCC("fmt ") && !m_hasFormat) {
                const auto format = parseWaveFormat(file.readAll());
                if (!format)
                    fail(waveerror::kInvalidWaveFile);
                m_format = *format;
                m_hasFormat = true;
            } else if (chunk.id == FourCC("data") && !haveData) {
                m_dataOffset = chunk.dataOffset;
                m_dataSize = chunk.size;
                haveData = true;
            } else if (chunk.id == riff::kList && chunk.formType == FourCC("INFO")) {
                readInfoList(file, m_info);
            } else if (chunk.id == FourCC("DISP") && chunk.size >= 4) {
                const QByteArray content = file.readAll();
                m_disp.append({qFromLittleEndian<quint32>(content.constData()), content.mid(4)});
            }
            file.ascend();
        }
    } catch (const RiffError &) {
        close();
        fail(waveerror::kInvalidWaveFile);
    } catch (const EMMWaveError &) {
        close();
        throw;
    }
    if (!m_hasFormat || !haveData) {
        close();
        fail(waveerror::kInvalidWaveFile);
    }
    m_path = path;
    m_open = true;
}

void TMMWave::ConvertWaveFile(const QString &targetPath, const WaveFormatRecord *target,
                              std::int64_t inputBufferSize, const ConversionHooks &hooks)
{
    if (!m_open || !target || targetPath.isEmpty())
        fail(waveerror::kInvalidParam);
    if (!IsConvertiblePcm(m_format) || !IsConvertiblePcm(*target))
        fail(waveerror::kNotConvertible);
    // Our arithmetic produces 16-bit mono; other targets are not needed by the program.
    if (target->bitsPerSample != 16 || target->channels != 1)
        fail(waveerror::kNotConvertible);

    const QString fullTarget = QFileInfo(targetPath).absoluteFilePath();
    const QString folder = QFileInfo(fullTarget).absolutePath();
    const QString tmpName = temporaryNameIn(folder);
    bool succeeded = false;
    {
        QFile source(m_path);
        std::unique_ptr<RiffFile> out;
        try {
            if (tmpName.isEmpty() || !source.open(QIODevice::ReadOnly) || !source.seek(m_dataOffset))
                fail(waveerror::kUnableToConvert);
            const std::int64_t total = m_dataSize;

            out = std::make_unique<RiffFile>(tmpName, RiffFile::Mode::Write);
            out->createForm(riff::kRiff, FourCC("WAVE"));
            out->createChunk(FourCC("fmt "));
            out->write(target->toBytes());
            out->ascend();
            out->createChunk(FourCC("data"));

            // One second of audio. The header's bytes-per-second field is not trusted: a
            // file that lies about it would make blocks of one frame (which the step
            // counter, restarted per block, turns into silence) or of gigabytes.
            const std::int64_t frame = m_format.frameSize();
            const std::int64_t blockBytes = frame * static_cast<std::int64_t>(m_format.samplesPerSec);
            std::vector<char> in(static_cast<std::size_t>(blockBytes));
            std::vector<std::int16_t> converted(
                maxConvertedSamples(static_cast<std::size_t>(blockBytes / frame), m_format.samplesPerSec,
                                    target->samplesPerSec));
            const auto freeSpace = hooks.freeSpace ? hooks.freeSpace : defaultFreeSpace;

            std::int64_t done = 0;
            std::uint64_t frames = 0;
            while (done < total) {
                const qint64 got = source.read(in.data(), std::min(blockBytes, total - done));
                if (got <= 0)
                    break;
                done += got;
                const std::size_t samples =
                    ConvertPcmBlock(reinterpret_cast<const std::uint8_t *>(in.data()), static_cast<std::size_t>(got),
                                    m_format, target->samplesPerSec, converted.data());
                if (samples == 0)
                    break;
                const std::int64_t bytes = static_cast<std::int64_t>(samples) * 2;
                const auto space = freeSpace(folder);
                if (!space || *space < bytes + inputBufferSize + 10240)
                    fail(waveerror::kUnableToConvert);
                std::vector<char> le(static_cast<std::size_t>(bytes));
                for (std::size_t i = 0; i < samples; ++i)
                    qToLittleEndian<qint16>(converted[i], le.data() + 2 * i);
                out->write(le.data(), bytes);
                frames += samples;
                if (hooks.afterBlock)
                    hooks.afterBlock(done, total);
            }
            source.close();
            out->ascend(); // "data"
            out->createChunk(FourCC("fact"));
            out->write(le32(static_cast<std::uint32_t>(frames)));
            out->ascend();
            for (const DispItem &item : m_disp) {
                out->createChunk(FourCC("DISP"));
                out->write(le32(item.clipboardType));
                out->write(item.content);
                out->ascend();
            }
            if (!m_info.isEmpty()) {
                out->createForm(riff::kList, FourCC("INFO"));
                for (const InfoEntry &entry : m_info) {
                    out->createChunk(FourCC::fromBytes(entry.id.constData()));
                    out->write(entry.text + QByteArray(1, '\0'));
                    out->ascend();
                }
                out->ascend();
            }
            out->close();
            out.reset();
            if (QFileInfo::exists(fullTarget))
                QFile::remove(fullTarget);
            succeeded = QFile::rename(tmpName, fullTarget);
        } catch (const RiffError &) {
            succeeded = false;
        } catch (const EMMWaveError &) {
            succeeded = false;
        }
        out.reset();
    }
    if (!tmpName.isEmpty() && QFileInfo::exists(tmpName))
        QFile::remove(tmpName);
    if (!succeeded)
        fail(waveerror::kUnableToConvert);
}

} // namespace tollvane::voiceconv
