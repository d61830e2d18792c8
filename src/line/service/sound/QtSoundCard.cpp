#include "line/service/SoundCardModule.h"
#include "platform/Module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <deque>
#include <optional>

// Module "sound": the sound card through Qt Multimedia. Output writes to a QAudioSink in push mode,
// fed by a 20 ms timer that runs only while blocks are queued; a block is done when the
// sink has processed audio up to its end. Input reads a QAudioSource in push mode and
// converts to the requested format.
//
// Only Qt (shared with the program) and pure code of the wave layer (formats, the
// converter) are used here: nothing that keeps state of its own, which in this module
// would be a second copy apart from the program's.
namespace tollvane::line::detail {

namespace {

constexpr int kFeedMs = 20;
// Recorded samples kept while no buffer waits for them (a few seconds).
constexpr std::size_t kMaxHeldSeconds = 5;

// A sink that ran out of data reports an underrun: that is the normal pause between
// two blocks, not a failure.
bool failed(QAudio::Error error)
{
    return error != QAudio::NoError && error != QAudio::UnderrunError;
}

// The card's 16-bit format closest to what was asked: the same rate and channels if
// the card takes them, else its preferred rate and channel count.
std::optional<QAudioFormat> cardFormat(const QAudioDevice &device, const WaveFormat &asked)
{
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setSampleRate(static_cast<int>(asked.samplesPerSec));
    format.setChannelCount(asked.channels);
    if (device.isFormatSupported(format))
        return format;
    const QAudioFormat preferred = device.preferredFormat();
    format.setSampleRate(preferred.sampleRate());
    format.setChannelCount(std::min(2, std::max(1, preferred.channelCount())));
    if (device.isFormatSupported(format))
        return format;
    return std::nullopt;
}

class SoundCardOutput : public OutputBackend {
public:
    SoundCardOutput(const QAudioDevice &device, const QAudioFormat &format)
        : m_sink(device, format),
          m_format(WaveFormat::pcm(static_cast<std::uint32_t>(format.sampleRate()), 16,
                                   static_cast<std::uint16_t>(format.channelCount())))
    {
        m_feed.setInterval(kFeedMs);
        QObject::connect(&m_feed, &QTimer::timeout, [this] { feed(); });
    }

    ~SoundCardOutput() override { m_sink.stop(); }

    WaveFormat format() const override { return m_format; }

    void queue(std::vector<std::int16_t> samples) override
    {
        if (!m_io) {
            m_io = m_sink.start();
        }
        m_pending.append(reinterpret_cast<const char *>(samples.data()),
                         static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
        m_blockEnds.push_back(m_written + m_pending.size());
        m_feed.start();
        feed();
    }

    void reset() override
    {
        m_feed.stop();
        m_pending.clear();
        m_blockEnds.clear();
        m_sink.stop();
        m_io = nullptr;
        m_written = 0;
    }

private:
    void feed()
    {
        if (!m_io || failed(m_sink.error())) {
            // The card went away or failed: nothing more will play.
            m_pending.clear();
            while (!m_blockEnds.empty()) {
                m_blockEnds.pop_front();
                if (blockFinished)
                    blockFinished(false);
            }
            m_feed.stop();
            return;
        }
        const qsizetype room = std::min<qsizetype>(m_sink.bytesFree(), m_pending.size());
        if (room > 0) {
            const qint64 n = m_io->write(m_pending.constData(), room);
            if (n > 0) {
                m_pending.remove(0, n);
                m_written += n;
            }
        }
        const qint64 played = m_sink.processedUSecs() * m_format.avgBytesPerSec / 1000000;
        const bool drained = m_pending.isEmpty() && m_sink.state() == QAudio::IdleState;
        while (!m_blockEnds.empty() &&
               (played >= m_blockEnds.front() || (drained && m_written >= m_blockEnds.front()))) {
            m_blockEnds.pop_front();
            if (blockFinished)
                blockFinished(true);
        }
        if (m_blockEnds.empty())
            m_feed.stop();
    }

    QAudioSink m_sink;
    WaveFormat m_format;
    QIODevice *m_io = nullptr;
    QByteArray m_pending;
    std::deque<qint64> m_blockEnds; // byte offsets since start() at which blocks end
    qint64 m_written = 0;
    QTimer m_feed;
};

class SoundCardInput : public InputBackend {
public:
    SoundCardInput(const QAudioDevice &device, const QAudioFormat &format, const WaveFormat &asked)
        : m_source(device, format), m_asked(asked),
          m_converter(WaveFormat::pcm(static_cast<std::uint32_t>(format.sampleRate()), 16,
                                      static_cast<std::uint16_t>(format.channelCount())),
                      asked.samplesPerSec, asked.channels)
    {
    }

    ~SoundCardInput() override { m_source.stop(); }

    void start() override
    {
        m_held.clear();
        m_io = m_source.start();
        if (m_io)
            QObject::connect(m_io, &QIODevice::readyRead, [this] { collect(); });
    }

    void stop() override
    {
        collect();
        m_source.stop();
        m_io = nullptr;
    }

    std::size_t read(std::int16_t *dst, std::size_t max) override
    {
        std::size_t n = 0;
        while (n < max && !m_held.empty()) {
            dst[n++] = m_held.front();
            m_held.pop_front();
        }
        return n;
    }

    bool ended() const override { return failed(m_source.error()) && m_held.empty(); }

private:
    void collect()
    {
        if (!m_io)
            return;
        const QByteArray bytes = m_io->readAll();
        const std::vector<std::int16_t> samples = m_converter.convert(bytes);
        m_held.insert(m_held.end(), samples.begin(), samples.end());
        const std::size_t cap = kMaxHeldSeconds * m_asked.samplesPerSec * m_asked.channels;
        while (m_held.size() > cap)
            m_held.pop_front();
        if (readable && !samples.empty())
            readable();
    }

    QAudioSource m_source;
    WaveFormat m_asked;
    PcmConverter m_converter;
    QIODevice *m_io = nullptr;
    std::deque<std::int16_t> m_held;
};

WaveResult queryOutput(const WaveFormat &format)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return WaveResult::NoOutputDevice;
    return cardFormat(QMediaDevices::defaultAudioOutput(), format) ? WaveResult::Ok : WaveResult::BadFormat;
}

WaveResult makeOutput(const WaveFormat &format, std::unique_ptr<OutputBackend> *backend)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return WaveResult::NoOutputDevice;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const auto card = cardFormat(device, format);
    if (!card)
        return WaveResult::BadFormat;
    *backend = std::make_unique<SoundCardOutput>(device, *card);
    return WaveResult::Ok;
}

WaveResult queryInput(const WaveFormat &format)
{
    if (QMediaDevices::audioInputs().isEmpty())
        return WaveResult::NoInputDevice;
    return cardFormat(QMediaDevices::defaultAudioInput(), format) ? WaveResult::Ok : WaveResult::BadFormat;
}

WaveResult makeInput(const WaveFormat &format, std::unique_ptr<InputBackend> *backend)
{
    if (QMediaDevices::audioInputs().isEmpty())
        return WaveResult::NoInputDevice;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const auto card = cardFormat(device, format);
    if (!card)
        return WaveResult::BadFormat;
    *backend = std::make_unique<SoundCardInput>(device, *card, format);
    return WaveResult::Ok;
}

QString inputName()
{
    return QMediaDevices::defaultAudioInput().description();
}

const SoundCardModule kSoundCard{
    kSoundCardModuleVersion, queryOutput, makeOutput, queryInput, makeInput, inputName};

} // namespace

} // namespace tollvane::line::detail

TOLLVANE_MODULE_ENTRY(sound, tollvane::line::detail::kSoundCard)
