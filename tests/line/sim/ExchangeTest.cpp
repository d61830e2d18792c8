#include "line/sim/Exchange.h"
#include "line/sim/SimDsp.h"
#include "line/sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tollvane::line;
using namespace tollvane::line::sim;
using namespace tollvane::line::sim::test;

namespace {

ProviderCallId offeredCall(const RecordingEvents &events)
{
    const auto offered = events.ofKind(LineEvent::Kind::Offered);
    return offered.empty() ? 0 : offered.front().call;
}

// Drives an exchange frame by frame on a manual clock, draining what our line hears
// and feeding what it sends, as the wave devices would.
struct Rig {
    Exchange exchange{QStringLiteral("Tollvane Simulated Line")};
    RecordingEvents events;
    std::vector<std::int16_t> heard;  // everything our line heard
    std::vector<std::int16_t> toSend; // what our line will send, in order
    std::size_t sent = 0;

    Rig()
    {
        events.clock = &m_now;
        exchange.setEvents(&events);
    }

    void run(int ms, ProviderCallId call = 0)
    {
        for (int t = 0; t < ms; t += kFrameMs) {
            if (call)
                feed(call);
            m_now = exchange.nowMs() + kFrameMs; // the time this tick brings
            exchange.tick();
            if (call)
                drain(call);
        }
    }

    std::int64_t now() const { return m_now; }

    // A far end calls our line, opened for voice, and we answer.
    struct AnsweredCall {
        std::shared_ptr<RecordingFarEnd> far;
        FarEndId id;
        ProviderCallId call;
    };
    AnsweredCall answerCallIn(bool record = false)
    {
        exchange.openLine(0, MediaMode::AutomatedVoice);
        auto far = std::make_shared<RecordingFarEnd>();
        const FarEndId id = exchange.callIn({}, far, record);
        run(20);
        const ProviderCallId call = offeredCall(events);
        exchange.answer(call);
        return {far, id, call};
    }

private:
    void feed(ProviderCallId call)
    {
        auto audio = exchange.audio(call);
        if (!audio || sent >= toSend.size())
            return;
        AudioFrame f{};
        const std::size_t n = std::min<std::size_t>(kFrameSamples, toSend.size() - sent);
        std::copy_n(toSend.begin() + std::ptrdiff_t(sent), n, f.begin());
        sent += n;
        audio->toLine.push(f);
    }
    void drain(ProviderCallId call)
    {
        auto audio = exchange.audio(call);
        AudioFrame f;
        while (audio && audio->fromLine.pop(f))
            heard.insert(heard.end(), f.begin(), f.end());
    }
    std::int64_t m_now = 0;
};

// Drops the leading partial run and the trailing one, which depend on where the
// recording started and stopped.
std::vector<int> innerRuns(std::vector<int> runs)
{
    if (runs.size() < 2)
        return {};
    runs.erase(runs.begin());
    runs.pop_back();
    return runs;
}

void expectCadence(const std::vector<int> &runs, int onMs, int offMs, std::size_t minRuns)
{
    ASSERT_GE(runs.size(), minRuns);
    for (int r : runs) {
        if (r > 0) {
            EXPECT_NEAR(r, onMs, 30);
        } else {
            EXPECT_NEAR(-r, offMs, 30);
        }
    }
}

struct CallerIdCase {
    CallerIdKind kind;
    const char *number;
    const char *name;
    std::uint32_t flags;
    const char *expectNumber;
    const char *expectName;
    bool delivered;
};

class CallerIdTest : public ::testing::TestWithParam<CallerIdCase> {};

} // namespace

TEST_P(CallerIdTest, IncomingCallOffersRingsAndDeliversCallerIdBetweenFirstAndSecondRing)
{
    const CallerIdCase c = GetParam();
    Rig rig;
    ASSERT_EQ(rig.exchange.openLine(0, MediaMode::AutomatedVoice), 0);
    auto far = std::make_shared<RecordingFarEnd>();
    IncomingCallSpec spec;
    spec.number = QString::fromUtf8(c.number);
    spec.name = QString::fromUtf8(c.name);
    spec.callerId = c.kind;
    rig.exchange.callIn(spec, far, false);
    rig.run(6000);

    const auto all = rig.events.events();
    ASSERT_FALSE(all.empty());
    ASSERT_EQ(all.front().kind, LineEvent::Kind::Offered);
    EXPECT_EQ(all.front().info.mediaMode, MediaMode::AutomatedVoice | MediaMode::DataModem);
    EXPECT_EQ(all.front().info.origin, 4u);
    EXPECT_EQ(all.front().info.callerIdFlags, 0u) << "caller ID comes after the first ring";

    const auto rings = rig.events.ofKind(LineEvent::Kind::Ring);
    ASSERT_EQ(rings.size(), 2u);
    const auto infos = rig.events.ofKind(LineEvent::Kind::Info);
    if (!c.delivered) {
        EXPECT_TRUE(infos.empty());
        return;
    }
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_GT(infos[0].atMs, rings[0].atMs);
    EXPECT_LT(infos[0].atMs, rings[1].atMs);
    EXPECT_EQ(infos[0].value, CallInfoStateBit::CallerId);
    EXPECT_EQ(infos[0].info.callerIdFlags, c.flags);
    EXPECT_EQ(infos[0].info.callerIdNumber, QString::fromUtf8(c.expectNumber));
    EXPECT_EQ(infos[0].info.callerIdName, QString::fromUtf8(c.expectName));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CallerIdTest,
    ::testing::Values(
        CallerIdCase{CallerIdKind::Number, "13800138000", "张三", CallerIdFlag::Address | CallerIdFlag::Name,
                     "13800138000", "张三", true},
        CallerIdCase{CallerIdKind::Number, "5551234", "", CallerIdFlag::Address, "5551234", "", true},
        CallerIdCase{CallerIdKind::Blocked, "5551234", "x", CallerIdFlag::Blocked, "", "", true},
        CallerIdCase{CallerIdKind::OutOfArea, "", "", CallerIdFlag::OutOfArea, "", "", true},
        CallerIdCase{CallerIdKind::Unknown, "", "", CallerIdFlag::Unknown, "", "", true},
        CallerIdCase{CallerIdKind::Unavailable, "", "", CallerIdFlag::Unavail, "", "", true},
        CallerIdCase{CallerIdKind::None, "5551234", "", 0, "", "", false}));

TEST(ExchangeIncoming, RingsInFiveSecondCadenceWithGrowingCount)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.callIn({QStringLiteral("1"), {}, CallerIdKind::None, FarMedia::Voice}, far, false);
    rig.run(16000);
    const auto rings = rig.events.ofKind(LineEvent::Kind::Ring);
    ASSERT_EQ(rings.size(), 4u);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_EQ(rings[i].value, i + 1);
        if (i > 0) {
            EXPECT_EQ(rings[i].atMs - rings[i - 1].atMs, 5000);
        }
    }
    EXPECT_EQ(far->count(FarEvent::Kind::Ringing), 4);
    EXPECT_TRUE(rig.heard.empty()) << "no audio before the call is answered";
}

TEST(ExchangeIncoming, MediaModeIsTheOneTheCallerChose)
{
    const std::pair<FarMedia, std::uint32_t> cases[] = {
        {FarMedia::Voice, MediaMode::AutomatedVoice | MediaMode::DataModem},
        {FarMedia::Interactive, MediaMode::InteractiveVoice},
        {FarMedia::Data, MediaMode::DataModem},
        {FarMedia::Fax, MediaMode::G3Fax},
    };
    for (const auto &[media, mode] : cases) {
        Rig rig;
        rig.exchange.openLine(0, MediaMode::AutomatedVoice);
        rig.exchange.callIn({QStringLiteral("1"), {}, CallerIdKind::None, media},
                            std::make_shared<RecordingFarEnd>(), false);
        rig.run(20);
        const auto offered = rig.events.ofKind(LineEvent::Kind::Offered);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].info.mediaMode, mode);
    }
}

TEST(ExchangeIncoming, CallWaitsForTheLineToOpen)
{
    Rig rig;
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.callIn({QStringLiteral("1"), {}, CallerIdKind::Number, FarMedia::Voice}, far, false);
    rig.run(3000);
    EXPECT_TRUE(rig.events.events().empty());
    EXPECT_TRUE(rig.exchange.active());
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    rig.run(40);
    EXPECT_NE(offeredCall(rig.events), 0u);
    EXPECT_EQ(rig.events.ofKind(LineEvent::Kind::Ring).size(), 1u);
}

TEST(ExchangeIncoming, AcceptAnswerConnectsAndStopsRinging)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.callIn({QStringLiteral("1"), {}, CallerIdKind::Number, FarMedia::Voice}, far, false);
    rig.run(20);
    const ProviderCallId call = offeredCall(rig.events);
    ASSERT_NE(call, 0u);
    EXPECT_EQ(rig.exchange.answer(call + 100), ServiceError::InvalidCallHandle);
    EXPECT_EQ(rig.exchange.accept(call), 0);
    EXPECT_EQ(rig.exchange.accept(call), ServiceError::InvalidCallState);
    rig.run(5000);
    EXPECT_EQ(rig.exchange.answer(call), 0);
    EXPECT_EQ(rig.exchange.answer(call), ServiceError::InvalidCallState);
    const std::size_t ringsAtAnswer = rig.events.ofKind(LineEvent::Kind::Ring).size();
    rig.run(10000, call);
    EXPECT_EQ(rig.events.ofKind(LineEvent::Kind::Ring).size(), ringsAtAnswer);
    EXPECT_EQ(rig.events.states(),
              (std::vector<std::uint32_t>{CallStateBit::Accepted, CallStateBit::Connected}));
    EXPECT_EQ(far->count(FarEvent::Kind::Answered), 1);
    EXPECT_EQ(rig.heard.size(), std::size_t(10000 / 20 * kFrameSamples)) << "a frame every 20 ms";
}

TEST(ExchangeIncoming, CallerHangingUpLeavesBusyToneUntilWeDrop)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id =
        rig.exchange.callIn({QStringLiteral("1"), {}, CallerIdKind::Number, FarMedia::Voice}, far, false);
    rig.run(20);
    const ProviderCallId call = offeredCall(rig.events);
    rig.exchange.answer(call);
    rig.run(1000, call);
    EXPECT_EQ(*std::max_element(rig.heard.begin(), rig.heard.end()), 0) << "a quiet caller is silence";
    rig.exchange.hangUp(id);
    rig.heard.clear();
    rig.run(4000, call);
    expectCadence(innerRuns(cadence(rig.heard, 450)), 350, 350, 8);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Connected) << "at first only the tone tells our line";
    EXPECT_TRUE(rig.exchange.active());
    // A line left on busy tone is freed: ten seconds after the hang-up the call is
    // reported disconnected, once.
    rig.run(5980, call);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Connected);
    rig.run(40, call);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Disconnected);
    auto disconnects = [&] {
        const std::vector<std::uint32_t> states = rig.events.states();
        return std::count(states.begin(), states.end(), CallStateBit::Disconnected);
    };
    EXPECT_EQ(disconnects(), 1);
    rig.run(12000, call);
    EXPECT_EQ(disconnects(), 1);

    EXPECT_EQ(rig.exchange.drop(call), 0);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Idle);
    EXPECT_FALSE(rig.exchange.active());
    rig.exchange.release(call);
    EXPECT_EQ(rig.exchange.audio(call), nullptr);
    ASSERT_EQ(far->count(FarEvent::Kind::HungUp), 1);
    EXPECT_TRUE(far->events().back().byFarEnd);
}

TEST(ExchangeIncoming, CallerGivingUpWhileRingingDisconnectsTheCall)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id = rig.exchange.callIn({}, far, false);
    rig.run(2000);
    rig.exchange.hangUp(id);
    const auto states = rig.events.ofKind(LineEvent::Kind::State);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].value, CallStateBit::Disconnected);
    EXPECT_EQ(states[0].mode, DisconnectMode::Normal);
    EXPECT_FALSE(rig.exchange.active());
    // Our line drops the disconnected call: it goes idle, as a dropped call does.
    EXPECT_EQ(rig.exchange.drop(states[0].call), 0);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Idle);
}

TEST(ExchangeIncoming, WeRejectingTellsTheCaller)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.callIn({}, far, false);
    rig.run(20);
    rig.exchange.drop(offeredCall(rig.events));
    ASSERT_EQ(far->count(FarEvent::Kind::HungUp), 1);
    EXPECT_FALSE(far->events().back().byFarEnd);
}

TEST(ExchangeIncoming, SecondCallerFindsTheLineBusy)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    rig.exchange.callIn({}, std::make_shared<RecordingFarEnd>(), false);
    auto second = std::make_shared<RecordingFarEnd>();
    rig.exchange.callIn({}, second, false);
    EXPECT_EQ(second->count(FarEvent::Kind::LineBusy), 1);
    rig.run(100);
    EXPECT_EQ(rig.events.ofKind(LineEvent::Kind::Offered).size(), 1u);
}

TEST(ExchangeOutgoing, DialStringCharacters)
{
    const std::pair<const char *, bool> cases[] = {
        {"12345", true},   {"*#0", true},   {"0,5551234", true}, {",", true},    {"9W123P456T7!8 -9", true},
        {"w1p2t3", false}, {"123a", false}, {"12+3", false},     {"1;2", false}, {"\xe4\xb8\x80", false},
    };
    for (const auto &[dial, valid] : cases) {
        Rig rig;
        rig.exchange.openLine(0, MediaMode::AutomatedVoice);
        const std::int64_t r = rig.exchange.makeCall(0, QString::fromUtf8(dial), {});
        if (valid) {
            EXPECT_GT(r, 0) << dial;
        } else {
            EXPECT_EQ(r, ServiceError::InvalidAddress) << dial;
        }
    }
}

TEST(ExchangeOutgoing, ConnectedWhenDiallingEndsThenRingbackUntilAnswerAfterTwoRings)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id =
        rig.exchange.addRoute({QStringLiteral("12345"), RouteKind::AfterRings, 2, 0}, far, false);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(rig.exchange.addRoute({QStringLiteral("12345"), RouteKind::Busy, 0}, far, false), 0u)
        << "one far end per number";
    const std::int64_t call = rig.exchange.makeCall(0, QStringLiteral("12345"), {});
    ASSERT_GT(call, 0);
    rig.run(20000, ProviderCallId(call));

    const auto states = rig.events.ofKind(LineEvent::Kind::State);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].value, CallStateBit::Dialing);
    EXPECT_EQ(states[1].value, CallStateBit::Connected);
    EXPECT_EQ(states[1].atMs, 1000) << "five digits of 200 ms";

    const auto events = far->events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].kind, FarEvent::Kind::Dialled);
    EXPECT_EQ(events[0].text, QStringLiteral("12345"));
    EXPECT_EQ(far->count(FarEvent::Kind::Ringback), 2);
    EXPECT_EQ(far->count(FarEvent::Kind::Answered), 1);

    // After the dial phase (1 s): two ringback tones, then quiet once answered.
    const std::vector<std::int16_t> afterDial(rig.heard.begin() + 8000, rig.heard.end());
    const std::vector<int> runs = cadence(afterDial, 450);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_NEAR(runs[0], 1000, 30);
    EXPECT_NEAR(runs[1], -4000, 30);
    EXPECT_NEAR(runs[2], 1000, 30);
    EXPECT_LT(runs[3], 0);
    EXPECT_EQ(runs.size(), 4u) << "no ringback after the answer";
}

TEST(ExchangeOutgoing, BusyNumberGivesBusyTone)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.addRoute({QStringLiteral("777"), RouteKind::Busy, 0, 0}, far, false);
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("777"), {}));
    rig.run(5000, call);
    const std::vector<std::int16_t> afterDial(rig.heard.begin() + 600 * 8, rig.heard.end());
    expectCadence(innerRuns(cadence(afterDial, 450)), 350, 350, 8);
    EXPECT_EQ(far->count(FarEvent::Kind::Answered), 0);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Connected);
}

TEST(ExchangeOutgoing, UnknownNumberRingsForeverAfterTheSetUp)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("4242"), {}));
    rig.run(34000, call);
    const std::vector<std::int16_t> afterDial(rig.heard.begin() + 800 * 8, rig.heard.end());
    const auto runs = cadence(afterDial, 450);
    ASSERT_FALSE(runs.empty());
    EXPECT_NEAR(runs[0], -kDefaultSetupDelayMs, 60) << "silence while the call is set up";
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](int r) { return r > 0; }), 6);
    expectCadence(innerRuns(runs), 1000, 4000, 8);
}

TEST(ExchangeOutgoing, SetUpDelayIsSilenceBeforeTheFarSidesTonesAndDelaysTheAnswer)
{
    const struct {
        RouteKind kind;
        int rings;
        int delayMs;
    } cases[] = {{RouteKind::AfterRings, 1, 2500},
                 {RouteKind::AfterRings, 0, 1500},
                 {RouteKind::Busy, 0, 3000},
                 {RouteKind::AfterRings, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delayMs);
        Rig rig;
        rig.exchange.openLine(0, MediaMode::AutomatedVoice);
        auto far = std::make_shared<RecordingFarEnd>();
        rig.exchange.addRoute({QStringLiteral("12"), c.kind, c.rings, c.delayMs}, far, false);
        const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("12"), {}));
        rig.run(400 + c.delayMs + 2500, call); // two digits, the set-up, then the tones
        const std::vector<std::int16_t> afterDial(rig.heard.begin() + 400 * 8, rig.heard.end());
        const auto runs = cadence(afterDial, 450);
        if (c.kind == RouteKind::AfterRings && c.rings == 0) {
            EXPECT_TRUE(std::none_of(runs.begin(), runs.end(), [](int r) { return r > 0; }));
            EXPECT_EQ(far->count(FarEvent::Kind::Answered), 1);
            continue;
        }
        ASSERT_GE(runs.size(), 2u);
        if (c.delayMs > 0) {
            EXPECT_NEAR(runs[0], -c.delayMs, 60);
        }
        EXPECT_NEAR(runs[c.delayMs > 0 ? 1 : 0], c.kind == RouteKind::Busy ? 350 : 1000, 30);
        if (c.kind == RouteKind::AfterRings) {
            EXPECT_EQ(far->count(FarEvent::Kind::Ringback), 1);
        }
        EXPECT_EQ(far->count(FarEvent::Kind::Answered), 0) << "the answer comes after the ringback";
    }
}

TEST(ExchangeOutgoing, FarEndHangingUpLeavesBusyTone)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id =
        rig.exchange.addRoute({QStringLiteral("88"), RouteKind::AfterRings, 0, 0}, far, false);
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("88"), {}));
    rig.run(1000, call);
    ASSERT_EQ(far->count(FarEvent::Kind::Answered), 1);
    rig.exchange.hangUp(id);
    rig.heard.clear();
    rig.run(3000, call);
    expectCadence(innerRuns(cadence(rig.heard, 450)), 350, 350, 6);
}

// A fax dialled through the port (passthrough bearer) gets the line's real result:
// connected only at the answer, busy as busy, and "no answer" after 30 s of ringing;
// its far end hanging up ends it at once.
struct DataDialCase {
    const char *name;
    const char *number; // "" for a number nobody stands behind
    RouteKind kind;
    int rings;
    std::uint32_t state; // the last state reported
    std::uint32_t mode;
    std::int64_t atMs; // when it was reported
};

TEST(ExchangeOutgoing, DataCallReportsTheRealCallResult)
{
    const DataDialCase cases[] = {
        {"answered after two rings", "12345", RouteKind::AfterRings, 2, CallStateBit::Connected, 0,
         1000 + kDefaultSetupDelayMs + 5000 + 1000 + 2000},
        {"busy", "777", RouteKind::Busy, 0, CallStateBit::Busy, 0, 600},
        {"no answer", "55", RouteKind::NoAnswer, 0, CallStateBit::Disconnected, DisconnectMode::NoAnswer,
         400 + 30000},
        {"nobody there", "", RouteKind::AfterRings, 0, CallStateBit::Disconnected, DisconnectMode::NoAnswer,
         800 + 30000},
    };
    for (const DataDialCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.exchange.openLine(0, MediaMode::DataModem);
        auto far = std::make_shared<RecordingFarEnd>();
        const QString number = QString::fromLatin1(c.number);
        if (!number.isEmpty())
            rig.exchange.addRoute({number, c.kind, c.rings}, far, false);
        CallParams params;
        params.bearerMode = BearerMode::Passthrough;
        params.mediaMode = MediaMode::G3Fax;
        const auto call = ProviderCallId(
            rig.exchange.makeCall(0, number.isEmpty() ? QStringLiteral("4242") : number, params));
        ASSERT_GT(call, 0u);
        rig.run(40000, call);
        const auto states = rig.events.ofKind(LineEvent::Kind::State);
        ASSERT_EQ(states.size(), 2u) << "dialing, then the one result";
        EXPECT_EQ(states[0].value, CallStateBit::Dialing);
        EXPECT_EQ(states[1].value, c.state);
        EXPECT_EQ(states[1].mode, c.mode);
        EXPECT_EQ(states[1].atMs, c.atMs);
    }
}

TEST(ExchangeOutgoing, FarEndHangingUpADataCallDisconnectsAtOnce)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::DataModem);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id = rig.exchange.addRoute({QStringLiteral("88"), RouteKind::AfterRings, 0}, far, false);
    CallParams params;
    params.bearerMode = BearerMode::Passthrough;
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("88"), params));
    rig.run(1000 + kDefaultSetupDelayMs, call);
    ASSERT_EQ(rig.events.states().back(), CallStateBit::Connected);
    rig.exchange.hangUp(id);
    EXPECT_EQ(rig.events.states().back(), CallStateBit::Disconnected);
    EXPECT_TRUE(rig.exchange.audio(call)->ended.load());
}

TEST(ExchangeOutgoing, OutsideLinePrefixStillReachesTheNumber)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.addRoute({QStringLiteral("5551234"), RouteKind::AfterRings, 0, 0}, far, false);
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("0,555-1234"), {}));
    rig.run(5000, call);
    EXPECT_EQ(far->count(FarEvent::Kind::Answered), 1);
}

TEST(ExchangeOutgoing, PauseAloneConnectsAfterDialToneWithNothingBehind)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral(","), {}));
    rig.run(4000, call);
    const auto states = rig.events.ofKind(LineEvent::Kind::State);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1].value, CallStateBit::Connected);
    EXPECT_EQ(states[1].atMs, 2000);
    const auto runs = cadence(rig.heard, 450);
    ASSERT_EQ(runs.size(), 2u) << "dial tone during the pause, then silence";
    EXPECT_NEAR(runs[0], 2000, 30);
}

TEST(ExchangeDigits, OutOfBandKeysReachUsOnlyWhileMonitored)
{
    for (bool monitored : {false, true}) {
        Rig rig;
        const auto [far, id, call] = rig.answerCallIn();
        EXPECT_EQ(rig.exchange.monitorDigits(call, DigitMode::Pulse), ServiceError::InvalidDigitMode);
        if (monitored)
            rig.exchange.monitorDigits(call, DigitMode::Dtmf);
        rig.exchange.sendKeys(id, QString(), false, 6); // nothing to key: done at once
        rig.exchange.sendKeys(id, QStringLiteral("19*#"), false, 7);
        rig.run(1000, call);
        EXPECT_EQ(rig.events.digits(), monitored ? "19*#" : "");
        ASSERT_EQ(far->count(FarEvent::Kind::StepDone), 2);
        EXPECT_EQ(far->events().back().count, 7);
        EXPECT_EQ(*std::max_element(rig.heard.begin(), rig.heard.end()), 0) << "out of band: no tones";
    }
}

TEST(ExchangeDigits, InBandKeysAreHeardAndDetected)
{
    Rig rig;
    const auto [far, id, call] = rig.answerCallIn();
    rig.exchange.monitorDigits(call, DigitMode::Dtmf);
    rig.exchange.noise(id, -50);
    rig.exchange.sendKeys(id, QStringLiteral("0123456789*#"), true, 1);
    rig.run(3000, call);
    EXPECT_EQ(rig.events.digits(), "0123456789*#");
    EXPECT_GT(levelDbm0(rig.heard.data(), 800), -20.0) << "the tones are on the line";
}

TEST(ExchangeDigits, FarEndDetectsWhatOurLineKeysInBand)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    rig.exchange.addRoute({QStringLiteral("5"), RouteKind::AfterRings, 0, 0}, far, false);
    const auto call = ProviderCallId(rig.exchange.makeCall(0, QStringLiteral("5"), {}));
    rig.run(400, call);
    ASSERT_EQ(far->count(FarEvent::Kind::Answered), 1);
    DtmfSender sender;
    sender.queue("#42");
    rig.toSend.assign(8000, 0);
    sender.generate(rig.toSend.data(), int(rig.toSend.size()));
    rig.sent = 0;
    rig.run(1500, call);
    EXPECT_EQ(far->heardDigits(), "#42");
}

TEST(ExchangeAudio, FarEndPlaysAndRecordsExactly)
{
    Rig rig;
    const auto [far, id, call] = rig.answerCallIn(true);
    std::vector<std::int16_t> greeting(4000);
    for (std::size_t i = 0; i < greeting.size(); ++i)
        greeting[i] = std::int16_t((int(i) * 37) % 2000 - 1000);
    rig.exchange.play(id, greeting, 3);
    rig.toSend = greeting;
    rig.toSend.resize(4000 + 160 * 3, 5); // not a whole frame: the rest is silence
    rig.sent = 0;
    rig.run(1000, call);

    ASSERT_GE(rig.heard.size(), greeting.size());
    EXPECT_TRUE(std::equal(greeting.begin(), greeting.end(), rig.heard.begin()));
    EXPECT_EQ(far->count(FarEvent::Kind::StepDone), 1);
    const auto recorded = far->heardAudio();
    ASSERT_GE(recorded.size(), rig.toSend.size());
    EXPECT_TRUE(std::equal(rig.toSend.begin(), rig.toSend.end(), recorded.begin()));
    auto audio = rig.exchange.audio(call);
    EXPECT_EQ(audio->framesSent.load(), std::uint64_t((rig.toSend.size() + 159) / 160));
    EXPECT_EQ(audio->framesReceived.load(), std::uint64_t(1000 / 20));
}

TEST(ExchangeAudio, ToneAndNoiseLevels)
{
    Rig rig;
    const auto [far, id, call] = rig.answerCallIn();
    rig.exchange.tone(id, 1000, 0.5, 1);
    rig.run(1000, call);
    const double toneLevel = levelDbm0(rig.heard.data() + 800, 2400);
    EXPECT_NEAR(toneLevel, -10.0, 1.0);
    EXPECT_LT(levelDbm0(rig.heard.data() + 4400, 3000), -90.0) << "tone ends after 0.5 s";
    rig.exchange.noise(id, -40);
    rig.heard.clear();
    rig.run(1000, call);
    EXPECT_NEAR(levelDbm0(rig.heard.data(), int(rig.heard.size())), -40.0, 2.0);
    rig.exchange.noise(id, -100);
    rig.heard.clear();
    rig.run(200, call);
    EXPECT_LT(levelDbm0(rig.heard.data(), int(rig.heard.size())), -90.0);
}

TEST(ExchangeAudio, NetworkTonesAreAboutMinusTenDbm0)
{
    for (NetworkTone t : {NetworkTone::Dial, NetworkTone::Ringback, NetworkTone::Busy}) {
        ToneSource source(t);
        std::vector<std::int16_t> block(2400, 0); // 300 ms: inside the first "on" of every cadence
        source.mixInto(block.data(), int(block.size()));
        EXPECT_NEAR(levelDbm0(block.data(), int(block.size())), -10.0, 1.0);
        EXPECT_GT(toneShare(block.data(), int(block.size()), 450), 0.9);
    }
}

TEST(ExchangeStatusReport, LineAndCallStates)
{
    Rig rig;
    EXPECT_EQ(rig.exchange.status().lines.at(0).state, QStringLiteral("closed"));
    EXPECT_EQ(rig.exchange.status().lines.at(0).name, QStringLiteral("Tollvane Simulated Line"));
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    EXPECT_EQ(rig.exchange.status().lines.at(0).state, QStringLiteral("idle"));
    rig.exchange.callIn({QStringLiteral("66"), {}, CallerIdKind::Number, FarMedia::Voice},
                        std::make_shared<RecordingFarEnd>(), false);
    rig.run(20);
    ExchangeStatus st = rig.exchange.status();
    EXPECT_EQ(st.lines.at(0).state, QStringLiteral("ringing"));
    ASSERT_EQ(st.calls.size(), 1u);
    EXPECT_EQ(st.calls[0].direction, QStringLiteral("in"));
    EXPECT_EQ(st.calls[0].number, QStringLiteral("66"));
    rig.exchange.answer(offeredCall(rig.events));
    EXPECT_EQ(rig.exchange.status().lines.at(0).state, QStringLiteral("connected"));
}

TEST(ExchangeAudio, StreamedAudioReachesOurLineInOrderAndABacklogIsCut)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id = rig.exchange.callIn({}, far, true);
    rig.run(20);
    const ProviderCallId call = offeredCall(rig.events);
    std::vector<std::int16_t> frame(160);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = std::int16_t(i * 11);
    EXPECT_FALSE(rig.exchange.stream(id, frame.data(), 160)) << "not through yet: nobody to hear it";
    rig.exchange.answer(call);
    rig.heard.clear();
    ASSERT_TRUE(rig.exchange.stream(id, frame.data(), 160));
    rig.run(40, call);
    ASSERT_EQ(rig.heard.size(), 320u);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), rig.heard.begin()));
    EXPECT_TRUE(std::all_of(rig.heard.begin() + 160, rig.heard.end(), [](std::int16_t s) { return s == 0; }))
        << "an empty stream is silence";

    // A client that fell behind sends a burst: only the newest eight frames are kept.
    std::vector<std::int16_t> burst(160 * 20);
    for (std::size_t i = 0; i < burst.size(); ++i)
        burst[i] = std::int16_t(i / 160 + 1); // frame number
    ASSERT_TRUE(rig.exchange.stream(id, burst.data(), int(burst.size())));
    rig.heard.clear();
    rig.run(200, call);
    ASSERT_EQ(rig.heard.size(), 1600u);
    EXPECT_EQ(rig.heard[0], 13);
    EXPECT_EQ(rig.heard[160 * 7], 20);
    EXPECT_EQ(rig.heard[160 * 8], 0);
}

TEST(ExchangeOutgoing, ANumberThatNeverAnswersByItselfIsPickedUpByItsFarEnd)
{
    Rig rig;
    rig.exchange.openLine(0, MediaMode::AutomatedVoice);
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId id =
        rig.exchange.addRoute({QStringLiteral("5550100"), RouteKind::NoAnswer, 0, 0}, far, false);
    EXPECT_FALSE(rig.exchange.pickUp(id)) << "nothing rings yet";
    const std::int64_t call = rig.exchange.makeCall(0, QStringLiteral("5550100"), {});
    rig.run(12000, ProviderCallId(call));
    EXPECT_EQ(far->count(FarEvent::Kind::Answered), 0);
    EXPECT_GE(far->count(FarEvent::Kind::Ringback), 2);
    ASSERT_TRUE(rig.exchange.pickUp(id));
    EXPECT_EQ(far->count(FarEvent::Kind::Answered), 1);
    EXPECT_FALSE(rig.exchange.pickUp(id)) << "already through";
    const int ringbacks = far->count(FarEvent::Kind::Ringback);
    rig.run(6000, ProviderCallId(call));
    EXPECT_EQ(far->count(FarEvent::Kind::Ringback), ringbacks) << "no ringback once picked up";
}
