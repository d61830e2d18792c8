#include "line/analysis/CallProgressAnalyzer.h"
#include "line/analysis/Signals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tollvane::line {
namespace {

using test::kRate;

// Runs whole seconds of `audio` through a fresh analyser and writes down what it
// raised and which actions followed, block numbers counting from 1.
struct AnalysisRun {
    std::vector<std::string> log;
    int ringbackTimes = 0;
};

AnalysisRun analyse(const std::vector<std::int16_t> &audio, bool outgoing, bool handlersClearFlags)
{
    AnalysisRun run;
    CallProgressAnalyzer analyzer;
    int block = 0;
    auto note = [&](const std::string &what) { run.log.push_back(std::to_string(block) + " " + what); };
    CallProgressAnalyzer::Callbacks cb;
    cb.silence = [&](bool &stop, bool &hangup) {
        note("silence");
        if (handlersClearFlags)
            stop = hangup = false;
    };
    cb.busy = [&](bool &stop, bool &hangup) {
        note("busy");
        if (handlersClearFlags)
            stop = hangup = false;
    };
    cb.ringback = [&](int &times, bool &, bool &) { note("ringback " + std::to_string(times)); };
    cb.stopRecording = [&] { note("stop"); };
    cb.hangup = [&] { note("hangup"); };
    analyzer.setCallbacks(cb);
    analyzer.reset(outgoing);
    std::vector<std::int16_t> buffer(kRate);
    for (std::size_t at = 0; at + kRate <= audio.size(); at += kRate) {
        ++block;
        std::copy(audio.begin() + at, audio.begin() + at + kRate, buffer.begin());
        analyzer.analyzeBlock(buffer, 2 * kRate);
    }
    run.ringbackTimes = analyzer.ringbackTimes();
    return run;
}

using Log = std::vector<std::string>;

struct Case {
    const char *name;
    int seconds;
    test::Signal signal;
    bool outgoing;
    bool clearFlags;
    Log expected;
};

const double kHalf = 16384;

std::vector<Case> cases()
{
    using namespace test;
    return {
        {"SilenceOutgoingStopsAndHangsUp",
         11,
         digitalSilence(),
         true,
         false,
         {"11 silence", "11 stop", "11 hangup", "11 ringback -1"}},
        {"SilenceIncomingRaisesOnlySilence",
         11,
         digitalSilence(),
         false,
         false,
         {"11 silence", "11 stop", "11 hangup"}},
        {"SilenceWithClearedFlagsEverySecondAnswerOnce",
         14,
         digitalSilence(),
         true,
         true,
         {"11 silence", "11 ringback -1", "12 silence", "13 silence", "14 silence"}},
        {"RingbackOncePerBurstNotInFirstThreeBlocks",
         22,
         cadence(450, kHalf, 1, 4, 0),
         true,
         true,
         {"6 ringback 1", "11 ringback 2", "16 ringback 3", "21 ringback 4"}},
        {"RingbackStraddlingCountsOnSecondBlock",
         23,
         cadence(450, kHalf, 1, 4, 0.5),
         true,
         true,
         {"7 ringback 1", "12 ringback 2", "17 ringback 3", "22 ringback 4"}},
        {"RingbackMostlyInFirstBlockNotCountedTwice",
         22,
         cadence(450, kHalf, 1, 4, 0.3),
         true,
         true,
         {"6 ringback 1", "11 ringback 2", "16 ringback 3", "21 ringback 4"}},
        {"RingbackOnIncomingCallRaisesNothing", 22, cadence(450, kHalf, 1, 4, 0), false, true, {}},
        {"BusyAfterTwoQuietSecondsFollowsTheRingbackByThree",
         7,
         cadence(450, kHalf, 0.35, 0.35, 2),
         true,
         false,
         {"4 ringback 1", "7 busy", "7 stop", "7 hangup"}},
        {"BusyFromTheStartOnFourthBlock",
         4,
         cadence(450, kHalf, 0.35, 0.35, 0),
         true,
         false,
         {"4 busy", "4 stop", "4 hangup"}},
        {"BusyAfterAnswerStillDetected",
         5,
         then(speechLike(7), 2, cadence(450, kHalf, 0.35, 0.35, 2)),
         true,
         false,
         {"2 ringback -1", "5 busy", "5 stop", "5 hangup"}},
        {"SpeechAnswersOnce", 8, speechLike(1), true, true, {"2 ringback -1"}},
        {"SpeechOnIncomingCallRaisesNothing", 8, speechLike(1), false, true, {}},
        {"QuietLineFromTheStartAnswersOnSixth", 8, noise(1000, 3), true, true, {"6 ringback -1"}},
        {"QuietLineAfterSilenceAnswersOnFifth",
         9,
         then(digitalSilence(), 3, noise(1000, 4)),
         true,
         true,
         {"8 ringback -1"}},
        {"ToneBlockRestartsQuietRun",
         9,
         then(noise(1000, 5), 1, then(cadence(450, kHalf, 1, 100, 1), 2, noise(1000, 6))),
         true,
         true,
         {"7 ringback -1"}},
    };
}

class CallProgressCases : public ::testing::TestWithParam<Case> {};

TEST_P(CallProgressCases, RaisesExpectedEvents)
{
    const Case &c = GetParam();
    const AnalysisRun run = analyse(test::render(c.seconds, c.signal), c.outgoing, c.clearFlags);
    EXPECT_EQ(run.log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, CallProgressCases, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CallProgressAnalyzer, HandlerMayChangeRingbackTimes)
{
    // An incoming call whose handler re-arms the counter: ringback and answer come back.
    CallProgressAnalyzer analyzer;
    std::vector<int> seen;
    CallProgressAnalyzer::Callbacks cb;
    cb.silence = [](bool &stop, bool &hangup) { stop = hangup = false; };
    cb.ringback = [&](int &times, bool &, bool &) {
        seen.push_back(times);
        if (times == 2)
            times = 10;
    };
    analyzer.setCallbacks(cb);
    analyzer.reset(false);
    analyzer.setRingbackTimes(0);
    auto audio = test::render(12, test::cadence(450, kHalf, 1, 4, 0));
    std::vector<std::int16_t> buffer(kRate);
    for (int b = 0; b < 12; ++b) {
        std::copy(audio.begin() + b * kRate, audio.begin() + (b + 1) * kRate, buffer.begin());
        analyzer.analyzeBlock(buffer, 2 * kRate);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(analyzer.ringbackTimes(), 10);
}

TEST(CallProgressAnalyzer, UnrecordedTailCountsAsSilence)
{
    // The buffer still holds an older loud second beyond what the input filled.
    CallProgressAnalyzer analyzer;
    int silences = 0;
    CallProgressAnalyzer::Callbacks cb;
    cb.silence = [&](bool &stop, bool &hangup) {
        ++silences;
        stop = hangup = false;
    };
    analyzer.setCallbacks(cb);
    analyzer.reset(false);
    const auto loud = test::render(1, test::noise(30000, 9));
    std::vector<std::int16_t> buffer;
    for (int b = 0; b < 11; ++b) {
        buffer = loud;
        analyzer.analyzeBlock(buffer, 20); // ten samples recorded
    }
    EXPECT_EQ(silences, 1);
    EXPECT_EQ(buffer[9], loud[9]);
    EXPECT_EQ(buffer[10], 0);
    EXPECT_EQ(buffer.back(), 0);
}

TEST(CallProgressAnalyzer, ResetStartsANewRecording)
{
    CallProgressAnalyzer analyzer;
    int silences = 0;
    CallProgressAnalyzer::Callbacks cb;
    cb.silence = [&](bool &, bool &) { ++silences; };
    analyzer.setCallbacks(cb);
    std::vector<std::int16_t> buffer(kRate, 0);
    analyzer.reset(true);
    for (int b = 0; b < 10; ++b)
        analyzer.analyzeBlock(buffer, 2 * kRate);
    analyzer.reset(false);
    EXPECT_EQ(analyzer.ringbackTimes(), -1);
    for (int b = 0; b < 10; ++b)
        analyzer.analyzeBlock(buffer, 2 * kRate);
    EXPECT_EQ(silences, 0);
    analyzer.analyzeBlock(buffer, 2 * kRate);
    EXPECT_EQ(silences, 1);
}

TEST(CallProgressAnalyzer, BlockShorterThanOneSecondIsRefused)
{
    CallProgressAnalyzer analyzer;
    std::vector<std::int16_t> buffer(kRate - 1, 0);
    EXPECT_THROW(analyzer.analyzeBlock(buffer, 2 * (kRate - 1)), std::invalid_argument);
}

struct LimitsCase {
    int bits;
    int rate;
    CallProgressLimits expected; // toneScale not compared
};

TEST(CallProgressLimits, DerivedFromTheFormatRoundingHalfToEven)
{
    const LimitsCase table[] = {
        {16, 8000, {32768, 557, 3277, 16384, 0, 38, 267, 19, 114, 27, 95}},
        // rate 210: scale 10, JumpAnswer 2.5 -> 2; ToneMin 1, RingbackMin 7, BusyMin 3, cut 0.7 -> 1
        {8, 210, {128, 2, 13, 64, 0, 1, 7, 0, 3, 1, 2}},
        // rate 126: scale 6, JumpAnswer 1.5 -> 2, ToneQuiet 0.3 -> 0
        {12, 126, {2048, 35, 205, 1024, 0, 1, 4, 0, 2, 0, 2}},
    };
    for (const LimitsCase &t : table) {
        SCOPED_TRACE(std::to_string(t.bits) + " bits " + std::to_string(t.rate) + "/s");
        const auto l = CallProgressLimits::forFormat(t.bits, t.rate);
        EXPECT_EQ(l.fullScale, t.expected.fullScale);
        EXPECT_EQ(l.flatLimit, t.expected.flatLimit);
        EXPECT_EQ(l.jumpLimit, t.expected.jumpLimit);
        EXPECT_EQ(l.loudLimit, t.expected.loudLimit);
        EXPECT_EQ(l.toneMin, t.expected.toneMin);
        EXPECT_EQ(l.ringbackMin, t.expected.ringbackMin);
        EXPECT_EQ(l.toneQuiet, t.expected.toneQuiet);
        EXPECT_EQ(l.busyMin, t.expected.busyMin);
        EXPECT_EQ(l.toneAnswerCut, t.expected.toneAnswerCut);
        EXPECT_EQ(l.jumpAnswer, t.expected.jumpAnswer);
    }
}

TEST(CallProgressLimits, RoundHalfEven)
{
    const std::pair<double, long long> table[] = {{0.5, 0},    {1.5, 2},      {2.5, 2},  {3.5, 4},
                                                  {2.4999, 2}, {2.5001, 3},   {-0.5, 0}, {-1.5, -2},
                                                  {-2.5, -2},  {557.056, 557}};
    for (auto [in, out] : table)
        EXPECT_EQ(roundHalfEven(in), out) << in;
}

} // namespace
} // namespace tollvane::line
