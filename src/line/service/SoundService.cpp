#include "line/service/SoundService.h"

#include "platform/Riff.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace tollvane::line {

namespace {

struct WaveFile {
    WaveFormat format;
    QByteArray data;
};

std::optional<WaveFile> readWaveFile(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    try {
        RiffFile file(fileName, RiffFile::Mode::Read);
        file.descendForm(riff::kRiff, FourCC("WAVE"));
        file.descend(FourCC("fmt "));
        const QByteArray fmt = file.readAll();
        file.ascend();
        if (fmt.size() < 16)
            return std::nullopt;
        WaveFile wave;
        const auto *p = reinterpret_cast<const unsigned char *>(fmt.constData());
        const auto u16 = [p](int at) { return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8)); };
        const auto u32 = [p](int at) {
            return static_cast<std::uint32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16)) |
                   (static_cast<std::uint32_t>(p[at + 3]) << 24);
        };
        wave.format.formatTag = u16(0);
        wave.format.channels = u16(2);
        wave.format.samplesPerSec = u32(4);
        wave.format.avgBytesPerSec = u32(8);
        wave.format.blockAlign = u16(12);
        wave.format.bitsPerSample = u16(14);
        file.descend(FourCC("data"));
        wave.data = file.readAll();
        return wave;
    } catch (const RiffError &) {
        return std::nullopt;
    }
}

} // namespace

SoundService::SoundService(int deviceId, QObject *parent) : QObject(parent), m_deviceId(deviceId) {}

SoundService::~SoundService() = default;

SoundService &SoundService::instance()
{
    static SoundService *service = new SoundService(kWaveMapper, QCoreApplication::instance());
    return *service;
}

bool SoundService::play(const QString &fileName)
{
    stop();
    if (fileName.isEmpty())
        return false;
    std::optional<WaveFile> wave = readWaveFile(fileName);
    if (!wave || !wave->format.isPlayablePcm() || wave->data.isEmpty())
        return false;
    auto context = std::make_unique<QObject>();
    auto buffer = std::make_unique<WaveBuffer>();
    buffer->data = std::move(wave->data);
    std::unique_ptr<WaveOutput> output;
    WaveBuffer *raw = buffer.get();
    if (WaveOutput::open(
            m_deviceId, wave->format, context.get(),
            [this, raw](const WaveNotice &n) {
                if (n.kind == WaveNoticeKind::Done && n.buffer == raw)
                    finished(raw);
            },
            &output) != WaveResult::Ok)
        return false;
    if (output->prepare(raw) != WaveResult::Ok || output->write(raw) != WaveResult::Ok)
        return false;
    m_context = std::move(context);
    m_buffer = std::move(buffer);
    m_output = std::move(output);
    return true;
}

void SoundService::finished(WaveBuffer *buffer)
{
    if (!m_output || buffer != m_buffer.get())
        return;
    m_output->unprepare(buffer);
    m_output->close();
    m_output.reset();
    m_buffer.reset();
    // The context goes later: we are inside one of its notices.
    m_context.release()->deleteLater();
}

void SoundService::stop()
{
    // Destroying the device stops it without notices; the old context takes any that
    // were already queued with it.
    m_output.reset();
    m_buffer.reset();
    m_context.reset();
}

bool SoundService::playing() const
{
    return m_output != nullptr;
}

} // namespace tollvane::line
