#include "line/service/AudioWake.h"
#include "line/service/LineAudioRegistry.h"
#include "line/service/WaveBackends.h"

#include <QTimer>

#include <algorithm>
#include <deque>
#include <set>

// Wave devices over a call's audio. Output keeps only a short lead of frames in the
// call's toLine queue and tops it up whenever the provider reports that it took some,
// so a block is done when the provider has sent its last frame and a reset leaves at
// most the lead behind. Input moves fromLine frames into the queued buffer as they
// arrive. Both are woken through the call's wake-up (AudioWake.h); a slow fallback
// timer runs only while output blocks are queued, in case a provider does not wake us.
namespace tollvane::line::detail {

namespace {

// 320 ms: enough to ride over a busy GUI thread, short enough that a stopped greeting
// stops at once.
constexpr std::uint64_t kLeadFrames = 16;
constexpr int kFallbackMs = 100;

std::set<CallAudio *> &outputsInUse()
{
    static std::set<CallAudio *> set;
    return set;
}

std::set<CallAudio *> &inputsInUse()
{
    static std::set<CallAudio *> set;
    return set;
}

class LineOutput : public OutputBackend {
public:
    explicit LineOutput(std::shared_ptr<CallAudio> audio) : m_audio(std::move(audio))
    {
        outputsInUse().insert(m_audio.get());
        // Frames another device left in the queue are sent before ours.
        m_nextSeq = m_audio->framesSent.load(std::memory_order_acquire) + m_audio->toLine.size();
        m_token = AudioWakeHub::instance().listen(m_audio.get(), [this] { pump(); });
        m_fallback.setInterval(kFallbackMs);
        QObject::connect(&m_fallback, &QTimer::timeout, [this] { pump(); });
    }

    ~LineOutput() override
    {
        // Closed after its last block: the file's tail that did not fill a frame still
        // goes out, padded with silence. A reset in mid-playback has already dropped it.
        if (m_carried > 0 && !m_audio->ended.load(std::memory_order_acquire)) {
            std::fill(m_carry.begin() + static_cast<std::ptrdiff_t>(m_carried), m_carry.end(), std::int16_t{0});
            if (m_audio->toLine.push(m_carry) && m_audio->toLinePushed)
                m_audio->toLinePushed();
        }
        AudioWakeHub::instance().unlisten(m_token);
        outputsInUse().erase(m_audio.get());
    }

    WaveFormat format() const override { return WaveFormat::line(); }

    void queue(std::vector<std::int16_t> samples) override
    {
        // A converted block rarely fills its last frame. Padding it with silence would
        // put a gap of up to 20 ms at every block boundary of a file in another format;
        // the unfilled tail is carried into the next block instead, so the block is done
        // once its whole frames are sent. Only a file's last few milliseconds can be lost.
        for (std::int16_t sample : samples) {
            m_carry[m_carried++] = sample;
            if (m_carried == kFrameSamples) {
                m_pending.push_back(m_carry);
                m_carried = 0;
            }
        }
        m_blockEnds.push_back(m_nextSeq + m_pending.size());
        m_fallback.start();
        pump();
    }

    void reset() override
    {
        // After the last block was played, the carried tail belongs to played audio
        // and still goes out at close; a reset in mid-playback drops it with the rest.
        if (!m_blockEnds.empty() || !m_pending.empty())
            m_carried = 0;
        m_pending.clear();
        m_blockEnds.clear();
        m_fallback.stop();
    }

private:
    void pump()
    {
        if (m_audio->ended.load(std::memory_order_acquire)) {
            m_pending.clear();
            finishBlocks(false);
            return;
        }
        bool progress = true;
        while (progress) {
            progress = false;
            bool pushed = false;
            while (!m_pending.empty() &&
                   m_nextSeq - m_audio->framesSent.load(std::memory_order_acquire) < kLeadFrames &&
                   m_audio->toLine.push(m_pending.front())) {
                m_pending.pop_front();
                ++m_nextSeq;
                pushed = true;
            }
            if (pushed && m_audio->toLinePushed) {
                const std::uint64_t before = m_audio->framesSent.load(std::memory_order_acquire);
                m_audio->toLinePushed();
                progress = m_audio->framesSent.load(std::memory_order_acquire) != before;
            }
        }
        finishBlocks(true);
    }

    void finishBlocks(bool onlyPlayed)
    {
        const std::uint64_t sent = m_audio->framesSent.load(std::memory_order_acquire);
        while (!m_blockEnds.empty() && (!onlyPlayed || sent >= m_blockEnds.front())) {
            m_blockEnds.pop_front();
            if (blockFinished)
                blockFinished(onlyPlayed);
        }
        if (m_blockEnds.empty())
            m_fallback.stop();
    }

    std::shared_ptr<CallAudio> m_audio;
    std::deque<AudioFrame> m_pending;      // frames of queued blocks not yet in toLine
    AudioFrame m_carry{};                  // the start of the next frame
    std::size_t m_carried = 0;             // samples in m_carry
    std::deque<std::uint64_t> m_blockEnds; // framesSent value at which each block is done
    std::uint64_t m_nextSeq = 0;           // framesSent value our next frame will have when sent
    int m_token = 0;
    QTimer m_fallback;
};

class LineInput : public InputBackend {
public:
    explicit LineInput(std::shared_ptr<CallAudio> audio) : m_audio(std::move(audio))
    {
        inputsInUse().insert(m_audio.get());
        m_token = AudioWakeHub::instance().listen(m_audio.get(), [this] {
            if (readable)
                readable();
        });
    }

    ~LineInput() override
    {
        AudioWakeHub::instance().unlisten(m_token);
        inputsInUse().erase(m_audio.get());
    }

    void start() override
    {
        // What arrived before recording began is not part of the recording.
        m_audio->fromLine.clear();
        m_carryAt = m_carryEnd = 0;
        m_running = true;
    }

    void stop() override { m_running = false; }

    std::size_t read(std::int16_t *dst, std::size_t max) override
    {
        if (!m_running)
            return 0;
        std::size_t n = 0;
        while (n < max) {
            if (m_carryAt == m_carryEnd) {
                if (!m_audio->fromLine.pop(m_carry))
                    break;
                m_carryAt = 0;
                m_carryEnd = kFrameSamples;
            }
            const std::size_t take = std::min(max - n, m_carryEnd - m_carryAt);
            std::copy_n(m_carry.begin() + static_cast<std::ptrdiff_t>(m_carryAt), take, dst + n);
            m_carryAt += take;
            n += take;
        }
        return n;
    }

    bool ended() const override
    {
        return m_audio->ended.load(std::memory_order_acquire) && m_audio->fromLine.size() == 0 &&
               m_carryAt == m_carryEnd;
    }

private:
    std::shared_ptr<CallAudio> m_audio;
    AudioFrame m_carry{};
    std::size_t m_carryAt = 0, m_carryEnd = 0; // unread part of m_carry
    bool m_running = false;
    int m_token = 0;
};

} // namespace

std::unique_ptr<OutputBackend> makeLineOutput(int id, bool *inUse)
{
    *inUse = false;
    std::shared_ptr<CallAudio> audio = lineAudio(id);
    if (!audio)
        return nullptr;
    if (outputsInUse().count(audio.get())) {
        *inUse = true;
        return nullptr;
    }
    return std::make_unique<LineOutput>(std::move(audio));
}

std::unique_ptr<InputBackend> makeLineInput(int id, bool *inUse)
{
    *inUse = false;
    std::shared_ptr<CallAudio> audio = lineAudio(id);
    if (!audio)
        return nullptr;
    if (inputsInUse().count(audio.get())) {
        *inUse = true;
        return nullptr;
    }
    return std::make_unique<LineInput>(std::move(audio));
}

} // namespace tollvane::line::detail
