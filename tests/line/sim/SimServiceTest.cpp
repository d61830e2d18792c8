// The telephony service over the simulated exchange, in real time: what the line
// device relies on, seen through the service's own API and messages.
#include "line/service/TelephonyService.h"
#include "line/service/WaveDevice.h"
#include "line/sim/SimProvider.h"
#include "line/sim/SimTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tollvane::line;
using namespace tollvane::line::sim;
using namespace tollvane::line::sim::test;

namespace {

class SimService : public ::testing::Test {
protected:
    SimProvider *sim = nullptr;
    std::unique_ptr<TelephonyService> service;
    LineAppHandle app = 0;
    LineHandle line = 0;
    std::vector<LineMessage> messages;
    QObject context;

    void SetUp() override
    {
        SimOptions options;
        options.socketPath.clear(); // these tests drive the far end directly
        auto provider = std::make_unique<SimProvider>(options);
        sim = provider.get();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::move(provider));
        service = std::make_unique<TelephonyService>(std::move(providers));
        std::uint32_t devices = 0;
        ASSERT_EQ(service->initialize([this](const LineMessage &m) { messages.push_back(m); },
                                      QStringLiteral("test"), &app, &devices),
                  0);
        ASSERT_EQ(devices, 1u);
        std::uint32_t version = 0, ext = 0;
        ASSERT_EQ(service->negotiateApiVersion(app, 0, kApiVersion, kApiVersion, &version, &ext), 0);
        LineDevCaps caps;
        ASSERT_EQ(service->getDevCaps(app, 0, version, ext, &caps), 0);
        EXPECT_EQ(caps.lineName, QStringLiteral("Tollvane Simulated Line"));
        EXPECT_EQ(caps.providerName, QStringLiteral("sim"));
        EXPECT_TRUE(caps.mediaModes & MediaMode::AutomatedVoice);
        ASSERT_EQ(
            service->open(app, 0, &line, version, ext, 0x1234, Privilege::Owner, MediaMode::AutomatedVoice),
            0);
        ASSERT_EQ(service->setStatusMessages(line, LineDevStateBit::All, kAllAddressStates), 0);
    }

    void TearDown() override
    {
        if (app)
            service->shutdown(app);
        service.reset();
    }

    // Waits (running the event loop) for a message; returns it, or kind Request if none came.
    LineMessage waitMessage(LineMessageKind kind, std::uint32_t param1, int timeoutMs = 8000,
                            bool anyParam = false)
    {
        std::size_t seen = 0;
        LineMessage found{LineMessageKind::Request};
        (void)QTest::qWaitFor(
            [&] {
                for (; seen < messages.size(); ++seen) {
                    if (messages[seen].kind == kind && (anyParam || messages[seen].param1 == param1)) {
                        found = messages[seen];
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    // Waits for the Reply to `request` and returns its result.
    std::int32_t reply(LineResult request)
    {
        EXPECT_GT(request, 0);
        const LineMessage m = waitMessage(LineMessageKind::Reply, std::uint32_t(request));
        EXPECT_EQ(m.kind, LineMessageKind::Reply);
        return std::int32_t(m.param2);
    }

    std::uint32_t callState(CallHandle call)
    {
        CallStatus st;
        EXPECT_EQ(service->getCallStatus(call, &st), 0);
        return st.callState;
    }

    // Records `ms` of what our line hears through the call's wave input.
    std::vector<std::int16_t> record(CallHandle call, int ms)
    {
        std::int32_t id = 0;
        EXPECT_EQ(service->getId(call, QStringLiteral("wave/in"), &id), 0);
        std::unique_ptr<WaveInput> in;
        // Notices (Closed) may come after this returns: the flag outlives the call.
        auto done = std::make_shared<bool>(false);
        EXPECT_EQ(WaveInput::open(
                      id, WaveFormat::line(), &context,
                      [done](const WaveNotice &n) { *done |= n.kind == WaveNoticeKind::Done; }, &in),
                  WaveResult::Ok);
        if (!in)
            return {};
        WaveBuffer buffer;
        buffer.data = QByteArray(ms * 16, '\0');
        in->prepare(&buffer);
        in->addBuffer(&buffer);
        in->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, ms + 3000));
        in->reset();
        in->unprepare(&buffer);
        in->close();
        const auto *s = reinterpret_cast<const std::int16_t *>(buffer.data.constData());
        return std::vector<std::int16_t>(s, s + buffer.bytesRecorded / 2);
    }

    CallHandle dial(const QString &number)
    {
        CallHandle call = 0;
        CallParams params;
        const LineResult request = service->makeCall(line, &call, number, 0, &params);
        EXPECT_EQ(reply(request), 0);
        EXPECT_NE(call, 0u);
        return call;
    }

    void hangUp(CallHandle call)
    {
        EXPECT_EQ(reply(service->drop(call)), 0);
        EXPECT_EQ(waitMessage(LineMessageKind::CallState, CallStateBit::Idle).device, call);
        EXPECT_EQ(service->deallocateCall(call), 0);
    }
};

struct CallerIdCase {
    const char *label;
    IncomingCallSpec spec;
    std::uint32_t flags;
    const char *number;
    const char *name;
};

class SimServiceCallerId : public SimService, public ::testing::WithParamInterface<CallerIdCase> {};

} // namespace

TEST_P(SimServiceCallerId, IncomingCallStatesAndMessages)
{
    const CallerIdCase c = GetParam();
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId farEnd = sim->callIn(c.spec, far);

    const LineMessage offering = waitMessage(LineMessageKind::CallState, CallStateBit::Offering);
    ASSERT_EQ(offering.kind, LineMessageKind::CallState);
    EXPECT_EQ(offering.instance, 0x1234u);
    EXPECT_EQ(offering.param3, Privilege::Owner);
    const CallHandle call = offering.device;
    CallInfo info;
    ASSERT_EQ(service->getCallInfo(call, &info), 0);
    EXPECT_EQ(info.mediaMode, MediaMode::AutomatedVoice | MediaMode::DataModem);

    EXPECT_EQ(reply(service->accept(call)), 0);
    EXPECT_EQ(waitMessage(LineMessageKind::CallState, CallStateBit::Accepted).device, call);
    const LineMessage ring = waitMessage(LineMessageKind::LineDevState, LineDevStateBit::Ringing);
    EXPECT_EQ(ring.param3, 1u);
    EXPECT_EQ(ring.device, line);

    const LineMessage cid = waitMessage(LineMessageKind::CallInfo, CallInfoStateBit::CallerId, 4000);
    ASSERT_EQ(cid.kind, LineMessageKind::CallInfo) << c.label;
    ASSERT_EQ(service->getCallInfo(call, &info), 0);
    EXPECT_EQ(info.callerIdFlags, c.flags);
    EXPECT_EQ(info.callerIdNumber, QString::fromUtf8(c.number));
    EXPECT_EQ(info.callerIdName, QString::fromUtf8(c.name));

    EXPECT_EQ(reply(service->answer(call)), 0);
    EXPECT_EQ(waitMessage(LineMessageKind::CallState, CallStateBit::Connected).device, call);
    EXPECT_EQ(callState(call), CallStateBit::Connected);
    EXPECT_TRUE(far->waitFor(FarEvent::Kind::Answered, std::chrono::seconds(2)));

    sim->remove(farEnd);
    hangUp(call);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, SimServiceCallerId,
    ::testing::Values(
        CallerIdCase{
            "number",
            {QStringLiteral("13800138000"), QStringLiteral("张三"), CallerIdKind::Number, FarMedia::Voice},
            CallerIdFlag::Address | CallerIdFlag::Name,
            "13800138000",
            "张三"},
        CallerIdCase{
            "blocked", {{}, {}, CallerIdKind::Blocked, FarMedia::Voice}, CallerIdFlag::Blocked, "", ""},
        CallerIdCase{"out of area",
                     {{}, {}, CallerIdKind::OutOfArea, FarMedia::Voice},
                     CallerIdFlag::OutOfArea,
                     "",
                     ""},
        CallerIdCase{
            "unknown", {{}, {}, CallerIdKind::Unknown, FarMedia::Voice}, CallerIdFlag::Unknown, "", ""},
        CallerIdCase{"unavailable",
                     {{}, {}, CallerIdKind::Unavailable, FarMedia::Voice},
                     CallerIdFlag::Unavail,
                     "",
                     ""}));

TEST_F(SimService, CallerGivingUpDisconnectsTheOfferedCall)
{
    const FarEndId farEnd = sim->callIn({QStringLiteral("1"), {}, CallerIdKind::None, FarMedia::Voice},
                                        std::make_shared<RecordingFarEnd>());
    const CallHandle call = waitMessage(LineMessageKind::CallState, CallStateBit::Offering).device;
    ASSERT_NE(call, 0u);
    sim->hangUp(farEnd);
    const LineMessage gone = waitMessage(LineMessageKind::CallState, CallStateBit::Disconnected);
    EXPECT_EQ(gone.device, call);
    EXPECT_EQ(gone.param2, DisconnectMode::Normal);
    EXPECT_EQ(service->deallocateCall(call), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim->status().calls.empty(); }, 2000));
}

TEST_F(SimService, OutgoingCallAnsweredThenFarEndHangsUpAndBusyToneFollows)
{
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId farEnd = sim->addRoute({QStringLiteral("12345"), RouteKind::AfterRings, 1, 0}, far);
    const CallHandle call = dial(QStringLiteral("12345"));
    EXPECT_EQ(waitMessage(LineMessageKind::CallState, CallStateBit::Dialing).device, call);
    EXPECT_EQ(waitMessage(LineMessageKind::CallState, CallStateBit::Connected).device, call);

    // One ringback, then the far end answers (3 s after connecting) and plays a tone.
    sim->tone(farEnd, 1000, 1.0);
    const std::vector<std::int16_t> heard = record(call, 4500);
    ASSERT_TRUE(far->waitFor(FarEvent::Kind::Answered, std::chrono::seconds(2)));
    const auto ringback = cadence(heard, 450);
    ASSERT_FALSE(ringback.empty());
    EXPECT_NEAR(*std::max_element(ringback.begin(), ringback.end()), 1000, 60);
    const auto tone = cadence(heard, 1000);
    EXPECT_NEAR(*std::max_element(tone.begin(), tone.end()), 1000, 60) << "the far end's tone came through";

    sim->hangUp(farEnd);
    const auto busy = cadence(record(call, 2500), 450);
    int onRuns = 0;
    for (std::size_t i = 1; i + 1 < busy.size(); ++i) {
        if (busy[i] > 0) {
            ++onRuns;
            EXPECT_NEAR(busy[i], 350, 40);
        } else {
            EXPECT_NEAR(-busy[i], 350, 40);
        }
    }
    EXPECT_GE(onRuns, 2);
    EXPECT_EQ(callState(call), CallStateBit::Connected) << "only the tone tells";
    hangUp(call);
}

TEST_F(SimService, BusyNumberAndBadDialString)
{
    EXPECT_EQ(service->makeCall(line, nullptr, QStringLiteral("1"), 0, nullptr),
              ServiceError::InvalidPointer);
    CallHandle bad = 0;
    EXPECT_EQ(service->makeCall(line, &bad, QStringLiteral("12a"), 0, nullptr), ServiceError::InvalidAddress);

    sim->addRoute({QStringLiteral("999"), RouteKind::Busy, 0, 0}, std::make_shared<RecordingFarEnd>());
    const CallHandle call = dial(QStringLiteral("999"));
    waitMessage(LineMessageKind::CallState, CallStateBit::Connected);
    const auto busy = cadence(record(call, 2000), 450);
    int onRuns = 0;
    for (std::size_t i = 1; i + 1 < busy.size(); ++i)
        onRuns += busy[i] > 0 && std::abs(busy[i] - 350) <= 40;
    EXPECT_GE(onRuns, 2);
    hangUp(call);
}

TEST_F(SimService, DigitsOutOfBandAndInBand)
{
    auto far = std::make_shared<RecordingFarEnd>();
    const FarEndId farEnd = sim->callIn({QStringLiteral("1"), {}, CallerIdKind::None, FarMedia::Voice}, far);
    const CallHandle call = waitMessage(LineMessageKind::CallState, CallStateBit::Offering).device;
    EXPECT_EQ(reply(service->answer(call)), 0);
    waitMessage(LineMessageKind::CallState, CallStateBit::Connected);

    sim->sendKeys(farEnd, QStringLiteral("9"), false, 1); // not monitored yet: lost
    ASSERT_TRUE(far->waitFor(FarEvent::Kind::StepDone, std::chrono::seconds(2)));
    ASSERT_EQ(service->monitorDigits(call, DigitMode::Dtmf), 0);
    sim->sendKeys(farEnd, QStringLiteral("12"), false, 2);
    sim->sendKeys(farEnd, QStringLiteral("3#"), true, 3);
    std::string digits;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            digits.clear();
            for (const auto &m : messages)
                if (m.kind == LineMessageKind::MonitorDigits) {
                    EXPECT_EQ(m.device, call);
                    EXPECT_EQ(m.param2, DigitMode::Dtmf);
                    digits += char(m.param1);
                }
            return digits.size() >= 4;
        },
        3000));
    EXPECT_EQ(digits, "123#");
    sim->remove(farEnd);
    hangUp(call);
}
