#pragma once

#include "line/service/LineProvider.h"
#include "line/sim/FarEnd.h"

#include <QString>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Recorders for the two sides of the simulated exchange: what the telephony service
// would be told, and what a far end is told. Both may be called from the exchange
// thread, so they lock and let a test wait for an event.
namespace tollvane::line::sim::test {

struct LineEvent {
    enum class Kind { Offered, Ring, State, Info, Digit, LineState, Created };
    Kind kind;
    ProviderCallId call = 0;
    std::uint32_t value = 0; // ring count, state, changed bits, digit
    std::uint32_t mode = 0;
    CallInfo info;
    std::int64_t atMs = 0; // exchange time when recorded (manual clock only)
};

class RecordingEvents : public ProviderEvents {
public:
    const std::int64_t *clock = nullptr; // set to the exchange clock for timings

    void callOffered(int, ProviderCallId call, const CallInfo &info) override
    {
        add({LineEvent::Kind::Offered, call, 0, 0, info});
    }
    void ring(int, ProviderCallId call, int count) override
    {
        add({LineEvent::Kind::Ring, call, std::uint32_t(count), 0, {}});
    }
    void callState(ProviderCallId call, std::uint32_t state, std::uint32_t mode) override
    {
        add({LineEvent::Kind::State, call, state, mode, {}});
    }
    void callInfo(ProviderCallId call, const CallInfo &info, std::uint32_t changed) override
    {
        add({LineEvent::Kind::Info, call, changed, 0, info});
    }
    void digit(ProviderCallId call, char d) override
    {
        add({LineEvent::Kind::Digit, call, std::uint32_t(static_cast<unsigned char>(d)), 0, {}});
    }
    void lineState(int, std::uint32_t state) override { add({LineEvent::Kind::LineState, 0, state, 0, {}}); }
    void lineCreated(int) override { add({LineEvent::Kind::Created, 0, 0, 0, {}}); }

    std::vector<LineEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<LineEvent> ofKind(LineEvent::Kind kind) const
    {
        std::vector<LineEvent> out;
        for (const auto &e : events())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    std::string digits() const
    {
        std::string out;
        for (const auto &e : ofKind(LineEvent::Kind::Digit))
            out += char(e.value);
        return out;
    }
    std::vector<std::uint32_t> states() const
    {
        std::vector<std::uint32_t> out;
        for (const auto &e : ofKind(LineEvent::Kind::State))
            out.push_back(e.value);
        return out;
    }
    template <typename Pred> bool waitFor(Pred pred, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return pred(m_events); });
    }

private:
    void add(LineEvent e)
    {
        std::lock_guard lock(m_mutex);
        e.atMs = clock ? *clock : 0;
        m_events.push_back(std::move(e));
        m_changed.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<LineEvent> m_events;
};

class RecordingFarEnd : public FarEndListener {
public:
    void farEvent(const FarEvent &event) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }
    void heard(const AudioFrame &frame) override
    {
        std::lock_guard lock(m_mutex);
        m_heard.insert(m_heard.end(), frame.begin(), frame.end());
    }
    std::vector<FarEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(FarEvent::Kind kind) const
    {
        int n = 0;
        for (const auto &e : events())
            n += e.kind == kind;
        return n;
    }
    std::string heardDigits() const
    {
        std::string out;
        for (const auto &e : events())
            if (e.kind == FarEvent::Kind::HeardDigit)
                out += e.digit;
        return out;
    }
    std::vector<std::int16_t> heardAudio() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    bool waitFor(FarEvent::Kind kind, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const auto &e : m_events)
                if (e.kind == kind)
                    return true;
            return false;
        });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<FarEvent> m_events;
    std::vector<std::int16_t> m_heard;
};

// Power of `hz` in a block, relative to the block's total power (0..1).
inline double toneShare(const std::int16_t *samples, int count, double hz)
{
    const double w = 2.0 * M_PI * hz / 8000.0;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (int i = 0; i < count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(samples[i]) * samples[i];
    }
    if (total < 1.0)
        return 0.0;
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (total * count / 2.0);
}

// The on/off runs (in ms, 10 ms resolution) of a tone at `hz` in `audio`: positive for
// tone, negative for quiet. Sound without the tone counts as quiet.
inline std::vector<int> cadence(const std::vector<std::int16_t> &audio, double hz)
{
    constexpr int kBlock = 80; // 10 ms
    std::vector<int> runs;
    for (std::size_t at = 0; at + kBlock <= audio.size(); at += kBlock) {
        double energy = 0;
        for (int i = 0; i < kBlock; ++i)
            energy += double(audio[at + i]) * audio[at + i];
        const bool on = energy / kBlock > 1e5 && toneShare(audio.data() + at, kBlock, hz) > 0.5;
        const int step = on ? 10 : -10;
        if (!runs.empty() && (runs.back() > 0) == on)
            runs.back() += step;
        else
            runs.push_back(step);
    }
    return runs;
}

} // namespace tollvane::line::sim::test
