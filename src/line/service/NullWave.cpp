#include "line/service/WaveBackends.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <deque>

// The null device: output is thrown away and input is silence, both at the pace of
// real time, with a single-shot timer armed only while something is waited for.
namespace tollvane::line::detail {

namespace {

class NullOutput : public OutputBackend {
public:
    explicit NullOutput(const WaveFormat &format)
        : m_format(WaveFormat::pcm(format.samplesPerSec, 16, format.channels))
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { finishDue(); });
    }

    WaveFormat format() const override { return m_format; }

    void queue(std::vector<std::int16_t> samples) override
    {
        const qint64 frames = static_cast<qint64>(samples.size()) / m_format.channels;
        const qint64 start = std::max(m_clock.elapsed(), m_ends.empty() ? 0 : m_ends.back());
        m_ends.push_back(start + frames * 1000 / m_format.samplesPerSec);
        arm();
    }

    void reset() override
    {
        m_ends.clear();
        m_timer.stop();
    }

private:
    void arm()
    {
        if (m_ends.empty())
            m_timer.stop();
        else
            m_timer.start(static_cast<int>(std::max<qint64>(0, m_ends.front() - m_clock.elapsed())));
    }

    void finishDue()
    {
        while (!m_ends.empty() && m_ends.front() <= m_clock.elapsed()) {
            m_ends.pop_front();
            if (blockFinished)
                blockFinished(true);
        }
        arm();
    }

    WaveFormat m_format;
    QElapsedTimer m_clock;
    std::deque<qint64> m_ends; // ms on m_clock at which each block has played
    QTimer m_timer;
};

class NullInput : public InputBackend {
public:
    explicit NullInput(const WaveFormat &format) : m_format(format)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (readable)
                readable();
        });
    }

    void start() override
    {
        m_clock.start();
        m_taken = 0;
        m_running = true;
        arm();
    }

    void stop() override
    {
        m_running = false;
        m_timer.stop();
    }

    std::size_t read(std::int16_t *dst, std::size_t max) override
    {
        if (!m_running)
            return 0;
        const auto due =
            static_cast<std::size_t>(m_clock.elapsed() * m_format.samplesPerSec / 1000) * m_format.channels;
        const std::size_t n = std::min(max, due - m_taken);
        std::fill_n(dst, n, std::int16_t{0});
        m_taken += n;
        return n;
    }

    void want(std::size_t samples) override
    {
        m_wanted = samples;
        arm();
    }

private:
    void arm()
    {
        if (!m_running || m_wanted == 0) {
            m_timer.stop();
            return;
        }
        const std::size_t target = m_taken + m_wanted;
        const qint64 atMs =
            static_cast<qint64>((target / m_format.channels) * 1000 + m_format.samplesPerSec - 1) /
            m_format.samplesPerSec;
        m_timer.start(static_cast<int>(std::max<qint64>(0, atMs - m_clock.elapsed())));
    }

    WaveFormat m_format;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::size_t m_taken = 0;
    std::size_t m_wanted = 0;
    bool m_running = false;
};

} // namespace

std::unique_ptr<OutputBackend> makeNullOutput(const WaveFormat &format)
{
    return std::make_unique<NullOutput>(format);
}

std::unique_ptr<InputBackend> makeNullInput(const WaveFormat &format)
{
    return std::make_unique<NullInput>(format);
}

} // namespace tollvane::line::detail
