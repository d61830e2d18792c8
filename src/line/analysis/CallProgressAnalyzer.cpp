#include "line/analysis/CallProgressAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace tollvane::line {

namespace {
constexpr int kFirst = 20;    // first position judged: room for s[i-1]
constexpr int kTailRoom = 22; // last position is rate - 22: room for s[i+20]
constexpr int kHistory = 5;

inline int wrap(int slot)
{
    return slot < 0 ? slot + kHistory : slot;
}
} // namespace

CallProgressAnalyzer::CallProgressAnalyzer(int bitsPerSample, int samplesPerSecond)
    : m_limits(CallProgressLimits::forFormat(bitsPerSample, samplesPerSecond)), m_rate(samplesPerSecond),
      m_silentFlats(0.9 * samplesPerSecond)
{
}

void CallProgressAnalyzer::reset(bool outgoing)
{
    m_blockCounter = 0;
    m_historyIndex = 0;
    m_quietRun = 0;
    m_ringbackTimes = outgoing ? 0 : -1;
    m_history = {};
}

void CallProgressAnalyzer::countRange(const std::int16_t *s, int from, int to, Counts &c, int &flat,
                                      int &peak) const
{
    const int flatLimit = m_limits.flatLimit;
    const int jumpLimit = m_limits.jumpLimit;
    const int loudLimit = m_limits.loudLimit;
    const int toneSwing = 2 * jumpLimit;
    const int fullScale = m_limits.fullScale;
    // A peak matches the next one when their difference is below JumpLimit/4 (a real
    // number): for integer differences that is at most ceil(JumpLimit/4) - 1.
    const int peakMatch = static_cast<int>(std::ceil(jumpLimit / 4.0)) - 1;
    // Speech makes every test here a coin toss: the counts are added as 0/1 instead of
    // branched on, which keeps the loop at the same cost for speech, tone and silence.
    int loud = 0, jump = 0, flats = 0, peaks = 0;
    for (int i = from; i < to + 1; ++i) {
        const int x = s[i];
        const int prev = s[i - 1], next1 = s[i + 1];
        const int dPrev = std::abs(prev - x);
        const int dNext = std::abs(next1 - x);
        const int dFour = std::abs(s[i + 4] - x);
        loud += std::abs(x) > loudLimit;
        jump += (dPrev > jumpLimit) | (dFour > jumpLimit) | (dNext > jumpLimit);
        flats += (dPrev < flatLimit) & (dFour < flatLimit) & (dNext < flatLimit);
        // A tone peak: a trough half a period on and the same height one period on, for
        // a period of 20 samples when s[i+10] is the lower of s[i+9], s[i+10], else 18.
        const int s7 = s[i + 7], s8 = s[i + 8], s9 = s[i + 9], s10 = s[i + 10], s11 = s[i + 11],
                  s12 = s[i + 12], s17 = s[i + 17], s18 = s[i + 18], s19 = s[i + 19], s20 = s[i + 20];
        // Chosen by masks rather than branches so that the compiler vectorizes the loop.
        const int longPeriod = -((x - s10) > (x - s9)); // all bits set when true
        const int trough = (s10 & longPeriod) | (s9 & ~longPeriod);
        const int before = (s8 & longPeriod) | (s7 & ~longPeriod);
        const int after = (s12 & longPeriod) | (s11 & ~longPeriod);
        const int next = (s20 & longPeriod) | (s18 & ~longPeriod);
        const int nextButOne = (s19 & longPeriod) | (s17 & ~longPeriod);
        peaks += (x >= prev) & (x >= next1) & (x - trough > toneSwing) &
                 ((trough == -fullScale) | ((before > trough) & (after > trough))) &
                 ((std::abs(x - next) <= peakMatch) | (std::abs(x - nextButOne) <= peakMatch));
    }
    c.loud += loud;
    c.jump += jump;
    flat += flats;
    peak += peaks;
}

CallProgressAnalyzer::Counts CallProgressAnalyzer::count(const std::int16_t *s) const
{
    Counts c;
    const int last = m_rate - kTailRoom;
    const int half = m_rate / 2;
    countRange(s, kFirst, std::min(last, half - 1), c, c.flat1, c.peak1);
    countRange(s, std::max(kFirst, half), last, c, c.flat2, c.peak2);
    return c;
}

void CallProgressAnalyzer::analyzeBlock(std::span<std::int16_t> block, int recordedBytes)
{
    if (block.size() < static_cast<std::size_t>(m_rate))
        throw std::invalid_argument("call-progress analysis needs one second of samples");

    // 1. The unrecorded tail of the buffer still holds an older second: clear it.
    const std::size_t recorded = recordedBytes > 0 ? static_cast<std::size_t>(recordedBytes / 2) : 0;
    if (recorded < block.size())
        std::fill(block.begin() + recorded, block.end(), std::int16_t{0});

    // 2.-3. Counts of this second.
    ++m_blockCounter;
    Counts c = count(block.data());

    // 4. History.
    const int cur = m_historyIndex;
    const int p1 = wrap(cur - 1);
    const int p2 = wrap(cur - 2);
    const int p3 = wrap(cur - 3);
    m_historyIndex = (m_historyIndex + 1) % kHistory;
    m_history[cur] = Slot{c.peak1, c.peak2, c.flat1, c.flat2, BlockMark::None};
    const int peaks = c.peak1 + c.peak2;

    // 5. Silence: this second and the four before it flat.
    if (static_cast<double>(c.flat1 + c.flat2) >= m_silentFlats) {
        m_quietRun = 0;
        bool allSilent = m_blockCounter > 10;
        for (int back = 1; allSilent && back <= 4; ++back)
            allSilent = static_cast<double>(m_history[wrap(cur - back)].flats()) >= m_silentFlats;
        if (allSilent) {
            m_history[cur].mark = BlockMark::Silence;
            raiseSilence();
            if (m_ringbackTimes != -1) {
                // A line that has gone quiet was picked up (and maybe put down again).
                m_ringbackTimes = -1;
                m_history[cur].mark = BlockMark::Answer;
                raiseRingback();
            }
            return;
        }
    }

    // 6. Tones, judged from the fourth second on.
    if (m_blockCounter > 3 && peaks > m_limits.toneMin) {
        const Slot &s1 = m_history[p1];
        const Slot &s2 = m_history[p2];
        const Slot &s3 = m_history[p3];
        if (m_ringbackTimes != -1 && s1.peak2 + peaks > m_limits.ringbackMin &&
            s1.mark != BlockMark::Ringback && s1.mark != BlockMark::Busy &&
            s2.peaks() <= m_limits.toneQuiet && s3.peaks() <= m_limits.toneQuiet) {
            ++m_ringbackTimes;
            m_history[cur].mark = BlockMark::Ringback;
            raiseRingback();
            return;
        }
        const int busyMin = m_limits.busyMin;
        const bool steady = peaks > busyMin && s1.peaks() > busyMin && s2.peaks() > busyMin;
        const bool halves =
            s1.peak2 + c.peak1 > busyMin && s1.peak1 + s2.peak2 > busyMin && s2.peak1 + s3.peak2 > busyMin;
        if ((steady || halves) && s1.mark != BlockMark::Ringback && s2.mark != BlockMark::Ringback) {
            m_history[cur].mark = BlockMark::Busy;
            raiseBusy();
            return;
        }
    }

    // 7. Answer: speech, noise, or a line that stays quiet without being silent.
    if (peaks > m_limits.toneAnswerCut) {
        m_quietRun = 0;
        c.jump = 0;
        c.loud = 0;
    } else {
        // Tone peaks also make jumps and loud samples: take them off.
        c.jump -= 42 * peaks;
        c.loud -= 42 * peaks;
    }
    if (m_ringbackTimes != -1 && m_blockCounter >= 2 &&
        (c.jump > m_limits.jumpAnswer || m_quietRun >= 5 || c.loud >= 40)) {
        m_ringbackTimes = -1;
        m_history[cur].mark = BlockMark::Answer;
        raiseRingback();
        return;
    }
    ++m_quietRun;
}

void CallProgressAnalyzer::raiseSilence()
{
    bool stop = true;
    bool hangup = true;
    if (m_callbacks.silence)
        m_callbacks.silence(stop, hangup);
    act(stop, hangup);
}

void CallProgressAnalyzer::raiseBusy()
{
    bool stop = true;
    bool hangup = true;
    if (m_callbacks.busy)
        m_callbacks.busy(stop, hangup);
    act(stop, hangup);
}

void CallProgressAnalyzer::raiseRingback()
{
    bool stop = false;
    bool hangup = false;
    if (m_callbacks.ringback)
        m_callbacks.ringback(m_ringbackTimes, stop, hangup);
    act(stop, hangup);
}

void CallProgressAnalyzer::act(bool stopRecording, bool hangup)
{
    if (stopRecording && m_callbacks.stopRecording)
        m_callbacks.stopRecording();
    if (hangup && m_callbacks.hangup)
        m_callbacks.hangup();
}

} // namespace tollvane::line
