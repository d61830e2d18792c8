#pragma once

#include "line/analysis/CallProgressLimits.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

// Follows a call by listening to its recorded audio, one second at a time: it tells
// when the line has gone silent, when a ringback or busy tone is heard and when the
// other party has answered. It works in the time domain: flat stretches (silence),
// sample-to-sample jumps and loud samples (speech, noise), and the peaks of a tone
// whose period is 18 to 20 samples. Each second is judged against the four before it,
// kept in a five-slot history.
//
// It holds no device: the line device feeds it the blocks it records and wires the
// callbacks to its events; the command-line analyser feeds it a file.
namespace tollvane::line {

// What a block raised, kept in its history slot.
enum class BlockMark { None, Silence, Ringback, Busy, Answer };

class CallProgressAnalyzer {
public:
    // The handlers may clear (or set) the flags; the actions run after they return.
    using FlagHandler = std::function<void(bool &stopRecording, bool &hangup)>;
    using RingbackHandler = std::function<void(int &ringbackTimes, bool &stopRecording, bool &hangup)>;

    struct Callbacks {
        FlagHandler silence;                 // flags preset true, true
        FlagHandler busy;                    // flags preset true, true
        RingbackHandler ringback;            // flags preset false, false; -1 reports the answer
        std::function<void()> stopRecording; // run when a handler left StopRecording true
        std::function<void()> hangup;        // run when a handler left Hangup true
    };

    explicit CallProgressAnalyzer(int bitsPerSample = 16, int samplesPerSecond = 8000);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    Callbacks &callbacks() { return m_callbacks; }

    // A recording starts: counters and history cleared; RingbackTimes 0 for a call we
    // placed, -1 (answered) for an incoming one.
    void reset(bool outgoing);

    // Judges one recorded second. `block` holds one second of samples (at least
    // samplesPerSecond); `recordedBytes` is how many bytes the input filled: samples
    // from recordedBytes/2 on are cleared first. Raises at most one event (a silence
    // may be followed by the answer report).
    void analyzeBlock(std::span<std::int16_t> block, int recordedBytes);

    // Ringback tones heard so far; -1 once the other party answered. Handlers get it by
    // reference and may change it.
    int ringbackTimes() const { return m_ringbackTimes; }
    void setRingbackTimes(int value) { m_ringbackTimes = value; }
    int &ringbackTimesRef() { return m_ringbackTimes; }

    int blockCount() const { return m_blockCounter; }
    const CallProgressLimits &limits() const { return m_limits; }
    int samplesPerSecond() const { return m_rate; }

private:
    struct Slot {
        int peak1 = 0;
        int peak2 = 0;
        int flat1 = 0;
        int flat2 = 0;
        BlockMark mark = BlockMark::None;
        int peaks() const { return peak1 + peak2; }
        int flats() const { return flat1 + flat2; }
    };
    struct Counts {
        int loud = 0;
        int jump = 0;
        int flat1 = 0;
        int flat2 = 0;
        int peak1 = 0;
        int peak2 = 0;
    };

    Counts count(const std::int16_t *s) const;
    void countRange(const std::int16_t *s, int from, int to, Counts &c, int &flat, int &peak) const;
    void raiseSilence();
    void raiseBusy();
    void raiseRingback();
    void act(bool stopRecording, bool hangup);

    CallProgressLimits m_limits;
    int m_rate;
    double m_silentFlats; // 0.9 x rate: flat samples of a silent second
    Callbacks m_callbacks;

    int m_blockCounter = 0;
    int m_historyIndex = 0;
    int m_quietRun = 0;
    int m_ringbackTimes = 0;
    std::array<Slot, 5> m_history{};
};

} // namespace tollvane::line
