#include "ServiceFixture.h"
#include "line/service/LineAudioRegistry.h"

#include <functional>

namespace tollvane::line::testing {
namespace {

using Op = ScriptedProvider::Op;

// The message the test expects, compared field by field (instance is always the
// line's, so it is checked separately where it matters).
void expectMessage(const LineMessage &m, LineMessageKind kind, std::uint32_t device, std::uint32_t p1,
                   std::uint32_t p2 = 0, std::uint32_t p3 = 0)
{
    EXPECT_EQ(m.kind, kind);
    EXPECT_EQ(m.device, device);
    EXPECT_EQ(m.param1, p1);
    EXPECT_EQ(m.param2, p2);
    EXPECT_EQ(m.param3, p3);
}

class TelephonyServiceTest : public ServiceFixture {};

TEST_F(TelephonyServiceTest, ReportsOneLineAndNegotiatesOnlyItsVersion)
{
    EXPECT_EQ(numDevices, 1u);
    std::uint32_t version = 0, ext = 99;
    EXPECT_EQ(service().negotiateApiVersion(app, 0, kApiVersion, kApiVersion, &version, &ext), 0);
    EXPECT_EQ(version, kApiVersion);
    EXPECT_EQ(ext, 0u);

    struct Case {
        std::uint32_t low, high;
    } refused[] = {{0x00020000, 0x00020000}, {0x00010003, 0x00010003}, {0x00010005, 0x00030000}};
    for (const Case &c : refused)
        EXPECT_EQ(service().negotiateApiVersion(app, 0, c.low, c.high, &version, &ext),
                  ServiceError::IncompatibleApiVersion)
            << std::hex << c.low;

    LineDevCaps caps;
    ASSERT_EQ(service().getDevCaps(app, 0, kApiVersion, 0, &caps), 0);
    EXPECT_EQ(caps.lineName, QStringLiteral("Scripted Line 1"));
    EXPECT_TRUE(caps.mediaModes & MediaMode::AutomatedVoice);
    EXPECT_TRUE(caps.mediaModes & MediaMode::DataModem);
    EXPECT_TRUE(caps.lineFeatures & LineFeature::MakeCall);
    EXPECT_EQ(caps.providerName, QStringLiteral("scripted"));
}

TEST_F(TelephonyServiceTest, RefusesBadArgumentsWithTheirErrors)
{
    const LineHandle line = openLine();
    LineHandle other = 0;
    CallHandle call = 0;
    LineDevCaps caps;
    std::uint32_t version = 0;
    QString text;
    struct Case {
        const char *what;
        std::function<LineResult()> run;
        LineResult expected;
    };
    const std::vector<Case> cases = {
        {"caps of device 1", [&] { return service().getDevCaps(app, 1, kApiVersion, 0, &caps); },
         ServiceError::BadDeviceId},
        {"negotiate device 7",
         [&] { return service().negotiateApiVersion(app, 7, kApiVersion, kApiVersion, &version, nullptr); },
         ServiceError::BadDeviceId},
        {"open device 1",
         [&] { return service().open(app, 1, &other, kApiVersion, 0, 0, Privilege::None, 0); },
         ServiceError::BadDeviceId},
        {"open wrong version",
         [&] { return service().open(app, 0, &other, 0x00020000, 0, 0, Privilege::None, 0); },
         ServiceError::IncompatibleApiVersion},
        {"caps wrong version", [&] { return service().getDevCaps(app, 0, 0x00010003, 0, &caps); },
         ServiceError::IncompatibleApiVersion},
        {"unknown app", [&] { return service().getDevCaps(app + 100, 0, kApiVersion, 0, &caps); },
         ServiceError::InvalidAppHandle},
        {"owner without media",
         [&] { return service().open(app, 0, &other, kApiVersion, 0, 0, Privilege::Owner, 0); },
         ServiceError::InvalidMediaMode},
        {"owner with media the line lacks",
         [&] {
             return service().open(app, 0, &other, kApiVersion, 0, 0, Privilege::Owner, MediaMode::G3Fax);
         },
         ServiceError::InvalidMediaMode},
        {"no privilege bits",
         [&] { return service().open(app, 0, &other, kApiVersion, 0, 0, 0, MediaMode::AutomatedVoice); },
         ServiceError::InvalidPrivilege},
        {"none and owner together",
         [&] {
             return service().open(app, 0, &other, kApiVersion, 0, 0, Privilege::None | Privilege::Owner,
                                   MediaMode::AutomatedVoice);
         },
         ServiceError::InvalidPrivilege},
        {"makeCall letters",
         [&] { return service().makeCall(line, &call, QStringLiteral("555a"), 0, nullptr); },
         ServiceError::InvalidAddress},
        {"makeCall plus",
         [&] { return service().makeCall(line, &call, QStringLiteral("+8610"), 0, nullptr); },
         ServiceError::InvalidAddress},
        {"makeCall semicolon",
         [&] { return service().makeCall(line, &call, QStringLiteral("12;34"), 0, nullptr); },
         ServiceError::InvalidAddress},
        {"makeCall lower-case wait",
         [&] { return service().makeCall(line, &call, QStringLiteral("9w123"), 0, nullptr); },
         ServiceError::InvalidAddress},
        {"makeCall unknown line",
         [&] { return service().makeCall(line + 50, &call, QStringLiteral("1"), 0, nullptr); },
         ServiceError::InvalidLineHandle},
        {"makeCall two bearers",
         [&] {
             CallParams p;
             p.bearerMode = BearerMode::Voice | BearerMode::Passthrough;
             return service().makeCall(line, &call, QStringLiteral("1"), 0, &p);
         },
         ServiceError::InvalidBearerMode},
        {"answer unknown call", [&] { return service().answer(4242); }, ServiceError::InvalidCallHandle},
        {"drop unknown call", [&] { return service().drop(4242); }, ServiceError::InvalidCallHandle},
        {"status messages unknown line", [&] { return service().setStatusMessages(line + 9, 0, 0); },
         ServiceError::InvalidLineHandle},
        {"translate bad device",
         [&] { return service().translateAddress(app, 3, kApiVersion, "123", 0, 0, &text); },
         ServiceError::BadDeviceId},
        {"close unknown line", [&] { return service().close(line + 77); }, ServiceError::InvalidLineHandle},
        {"shutdown unknown app", [&] { return service().shutdown(app + 77); },
         ServiceError::InvalidAppHandle},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;
    EXPECT_TRUE(take().empty()) << "refused requests send no reply";
}

TEST_F(TelephonyServiceTest, AcceptsEveryDialStringCharacter)
{
    const LineHandle line = openLine(Privilege::None);
    scripted->setAutoStates(false);
    for (const char *dial : {",", "0,5551234", "*70#123", "W9 P123-4567", "T!1", ""}) {
        CallHandle call = 0;
        EXPECT_GT(service().makeCall(line, &call, QString::fromLatin1(dial), 0, nullptr), 0) << dial;
        EXPECT_NE(call, 0u) << dial;
        EXPECT_EQ(scripted->lastRequest(Op::MakeCall)->dialString, QString::fromLatin1(dial));
        EXPECT_EQ(service().deallocateCall(call), 0);
    }
}

TEST_F(TelephonyServiceTest, MakeCallRepliesAfterReturningThenReportsStates)
{
    const LineHandle line = openLine(Privilege::None);
    CallHandle call = 0;
    CallParams params;
    params.bearerMode = BearerMode::Passthrough;
    params.mediaMode = MediaMode::DataModem;
    const LineResult request = service().makeCall(line, &call, QStringLiteral(","), 0, &params);
    ASSERT_GT(request, 0);
    EXPECT_TRUE(messages.empty()) << "nothing may reach the callback inside the call";
    ASSERT_NE(call, 0u);
    EXPECT_EQ(scripted->lastRequest(Op::MakeCall)->params.bearerMode, BearerMode::Passthrough);

    // The scripted provider reports Connected from inside makeCall; the reply still comes first.
    auto got = take();
    ASSERT_EQ(got.size(), 2u);
    expectMessage(got[0], LineMessageKind::Reply, 0, static_cast<std::uint32_t>(request), 0);
    expectMessage(got[1], LineMessageKind::CallState, call, CallStateBit::Connected, 0);
    for (const LineMessage &m : got)
        EXPECT_EQ(m.instance, kInstance);

    CallStatus status;
    ASSERT_EQ(service().getCallStatus(call, &status), 0);
    EXPECT_EQ(status.callState, CallStateBit::Connected);
    CallInfo info;
    ASSERT_EQ(service().getCallInfo(call, &info), 0);
    EXPECT_EQ(info.mediaMode, MediaMode::DataModem);
    EXPECT_EQ(info.bearerMode, BearerMode::Passthrough);

    // Far end busy, then our drop: reply, then idle.
    const ProviderCallId id = scripted->lastRequest(Op::MakeCall)->call;
    scripted->hangUp(id, DisconnectMode::Busy);
    const LineResult dropRequest = service().drop(call);
    ASSERT_GT(dropRequest, request);
    got = take();
    ASSERT_EQ(got.size(), 3u);
    expectMessage(got[0], LineMessageKind::CallState, call, CallStateBit::Disconnected, DisconnectMode::Busy);
    expectMessage(got[1], LineMessageKind::Reply, 0, static_cast<std::uint32_t>(dropRequest), 0);
    expectMessage(got[2], LineMessageKind::CallState, call, CallStateBit::Idle, 0);
    EXPECT_EQ(service().drop(call), ServiceError::InvalidCallState) << "an idle call cannot be dropped";
    EXPECT_EQ(service().deallocateCall(call), 0);
    EXPECT_EQ(service().getCallStatus(call, &status), ServiceError::InvalidCallHandle);
    EXPECT_EQ(scripted->ops().last(), QStringLiteral("release"));
}

TEST_F(TelephonyServiceTest, ProviderFailuresArriveAsReplies)
{
    const LineHandle line = openLine(Privilege::None);
    scripted->failNext(Op::MakeCall, ServiceError::DialFailed);
    CallHandle call = 77;
    const LineResult request = service().makeCall(line, &call, QStringLiteral("123"), 0, nullptr);
    ASSERT_GT(request, 0);
    EXPECT_EQ(call, 0u);
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    expectMessage(got[0], LineMessageKind::Reply, 0, static_cast<std::uint32_t>(request),
                  static_cast<std::uint32_t>(ServiceError::DialFailed));

    // The failure was for one request only.
    EXPECT_GT(service().makeCall(line, &call, QStringLiteral("123"), 0, nullptr), 0);
    got = take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].param2, 0u);
}

TEST_F(TelephonyServiceTest, IncomingCallMessagesInOrder)
{
    const LineHandle line = openLine();
    const ProviderCallId id = scripted->offerCall(0, MediaMode::AutomatedVoice | MediaMode::DataModem);
    scripted->ring(id);
    scripted->sendCallerId(id, CallerIdFlag::Address | CallerIdFlag::Name, QStringLiteral("5551234"),
                           QStringLiteral("Li Lei"));
    scripted->ring(id);
    auto got = take();
    ASSERT_EQ(got.size(), 4u);
    const CallHandle call = got[0].device;
    ASSERT_NE(call, 0u);
    expectMessage(got[0], LineMessageKind::CallState, call, CallStateBit::Offering, 0, Privilege::Owner);
    expectMessage(got[1], LineMessageKind::LineDevState, line, LineDevStateBit::Ringing, 0, 1);
    expectMessage(got[2], LineMessageKind::CallInfo, call, CallInfoStateBit::CallerId);
    expectMessage(got[3], LineMessageKind::LineDevState, line, LineDevStateBit::Ringing, 0, 2);
    for (const LineMessage &m : got)
        EXPECT_EQ(m.instance, kInstance);

    CallInfo info;
    ASSERT_EQ(service().getCallInfo(call, &info), 0);
    EXPECT_EQ(info.mediaMode, MediaMode::AutomatedVoice | MediaMode::DataModem);
    EXPECT_EQ(info.callerIdFlags, CallerIdFlag::Address | CallerIdFlag::Name);
    EXPECT_EQ(info.callerIdNumber, QStringLiteral("5551234"));
    EXPECT_EQ(info.callerIdName, QStringLiteral("Li Lei"));

    const LineResult acceptRequest = service().accept(call);
    ASSERT_GT(acceptRequest, 0);
    const LineResult answerRequest = service().answer(call);
    ASSERT_GT(answerRequest, acceptRequest);
    got = take();
    EXPECT_EQ(service().accept(call), ServiceError::InvalidCallState) << "no longer offering";
    ASSERT_EQ(got.size(), 4u);
    expectMessage(got[0], LineMessageKind::Reply, 0, static_cast<std::uint32_t>(acceptRequest), 0);
    expectMessage(got[1], LineMessageKind::CallState, call, CallStateBit::Accepted, 0);
    expectMessage(got[2], LineMessageKind::Reply, 0, static_cast<std::uint32_t>(answerRequest), 0);
    expectMessage(got[3], LineMessageKind::CallState, call, CallStateBit::Connected, 0);
    EXPECT_EQ(scripted->ops(), (QStringList{"openLine", "accept", "answer"}));
}

TEST_F(TelephonyServiceTest, DigitsOnlyWhileMonitored)
{
    openLine();
    const ProviderCallId id = scripted->offerCall();
    const CallHandle call = take().at(0).device;
    scripted->sendDigits(id, QStringLiteral("9"));
    EXPECT_TRUE(take().empty()) << "digits before monitoring are not reported";

    EXPECT_EQ(service().monitorDigits(call, 0x80), ServiceError::InvalidDigitMode);
    ASSERT_EQ(service().monitorDigits(call, DigitMode::Dtmf), 0);
    EXPECT_EQ(scripted->lastRequest(Op::MonitorDigits)->value, DigitMode::Dtmf);
    scripted->sendDigits(id, QStringLiteral("1#*"));
    auto got = take();
    ASSERT_EQ(got.size(), 3u);
    const char expected[] = {'1', '#', '*'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].kind, LineMessageKind::MonitorDigits);
        EXPECT_EQ(got[i].device, call);
        EXPECT_EQ(got[i].param1 & 0xFF, static_cast<std::uint32_t>(expected[i]));
        EXPECT_EQ(got[i].param2, DigitMode::Dtmf);
    }
    ASSERT_EQ(service().monitorDigits(call, 0), 0);
    scripted->sendDigits(id, QStringLiteral("5"));
    EXPECT_TRUE(take().empty());
}

TEST_F(TelephonyServiceTest, OnlyOwnersAreOfferedCallsAndOnlyAskersHearRings)
{
    LineHandle plain = 0;
    ASSERT_EQ(service().open(app, 0, &plain, kApiVersion, 0, 5, Privilege::None, MediaMode::AutomatedVoice),
              0);
    ASSERT_EQ(service().setStatusMessages(plain, LineDevStateBit::Ringing, 0), 0);
    const ProviderCallId id = scripted->offerCall();
    scripted->ring(id);
    auto got = take();
    ASSERT_EQ(got.size(), 1u) << "no owner: the call is not offered, the ring is still reported";
    expectMessage(got[0], LineMessageKind::LineDevState, plain, LineDevStateBit::Ringing, 0, 1);
    EXPECT_EQ(got[0].instance, 5u);

    // An owner that asked for no line states gets the call but no ring reports.
    LineHandle owner = 0;
    ASSERT_EQ(service().open(app, 0, &owner, kApiVersion, 0, 6, Privilege::Owner, MediaMode::AutomatedVoice),
              0);
    ASSERT_EQ(service().setStatusMessages(plain, 0, 0), 0);
    const ProviderCallId second = scripted->offerCall();
    scripted->ring(second, 3);
    got = take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, LineMessageKind::CallState);
    EXPECT_EQ(got[0].param1, CallStateBit::Offering);
    EXPECT_EQ(got[0].instance, 6u);
}

TEST_F(TelephonyServiceTest, AnswerNeedsAnOfferedCall)
{
    const LineHandle line = openLine(Privilege::None);
    CallHandle call = 0;
    scripted->setAutoStates(false);
    ASSERT_GT(service().makeCall(line, &call, QStringLiteral("1"), 0, nullptr), 0);
    take();
    EXPECT_EQ(service().answer(call), ServiceError::InvalidCallState);
    EXPECT_EQ(service().accept(call), ServiceError::InvalidCallState);
}

TEST_F(TelephonyServiceTest, CallOperationsFailOnAClosedLine)
{
    const LineHandle line = openLine();
    const ProviderCallId id = scripted->offerCall();
    const CallHandle call = take().at(0).device;
    ASSERT_EQ(service().close(line), 0);
    EXPECT_FALSE(scripted->lineOpen(0));
    EXPECT_TRUE(scripted->ops().contains(QStringLiteral("drop"))) << "closing the line drops its call";
    EXPECT_EQ(scripted->ops().last(), QStringLiteral("closeLine"));
    CallStatus status;
    EXPECT_EQ(service().getCallStatus(call, &status), ServiceError::InvalidCallHandle);
    EXPECT_EQ(service().answer(call), ServiceError::InvalidCallHandle);
    EXPECT_EQ(service().setStatusMessages(line, 0, 0), ServiceError::InvalidLineHandle);
    CallHandle newCall = 0;
    EXPECT_EQ(service().makeCall(line, &newCall, QStringLiteral("1"), 0, nullptr),
              ServiceError::InvalidLineHandle);
    scripted->ring(id);
    scripted->connect(id);
    EXPECT_TRUE(take().empty());
}

TEST_F(TelephonyServiceTest, ProviderLineStaysOpenUntilTheLastClose)
{
    const LineHandle first = openLine();
    const LineHandle second = openLine(Privilege::None);
    EXPECT_EQ(scripted->ops().count(QStringLiteral("openLine")), 1);
    ASSERT_EQ(service().close(first), 0);
    EXPECT_TRUE(scripted->lineOpen(0));
    ASSERT_EQ(service().close(second), 0);
    EXPECT_FALSE(scripted->lineOpen(0));
}

TEST_F(TelephonyServiceTest, ProviderOpenFailureIsReturned)
{
    scripted->failNext(Op::OpenLine, ServiceError::ResourceUnavail);
    LineHandle line = 0;
    EXPECT_EQ(service().open(app, 0, &line, kApiVersion, 0, 0, Privilege::Owner, MediaMode::AutomatedVoice),
              ServiceError::ResourceUnavail);
    EXPECT_EQ(service().open(app, 0, &line, kApiVersion, 0, 0, Privilege::Owner, MediaMode::AutomatedVoice),
              0);
}

TEST_F(TelephonyServiceTest, DeviceIdsOfACall)
{
    openLine();
    const ProviderCallId id = scripted->offerCall();
    const CallHandle call = take().at(0).device;
    std::int32_t waveIn = 0, waveOut = 0, comm = 0, dummy = 0;
    ASSERT_EQ(service().getId(call, QStringLiteral("wave/in"), &waveIn), 0);
    ASSERT_EQ(service().getId(call, QStringLiteral("wave/out"), &waveOut), 0);
    ASSERT_EQ(service().getId(call, QStringLiteral("comm/datamodem"), &comm), 0);
    EXPECT_GT(waveIn, 0);
    EXPECT_EQ(waveIn, waveOut);
    EXPECT_EQ(waveIn, comm);
    EXPECT_EQ(lineAudio(waveIn), scripted->audio(id));
    for (const char *bad : {"wave", "comm", "tapi/line", "wave/midi", ""})
        EXPECT_EQ(service().getId(call, QString::fromLatin1(bad), &dummy), ServiceError::InvalidDeviceClass)
            << bad;
    EXPECT_EQ(service().getId(call + 1, QStringLiteral("wave/in"), &dummy), ServiceError::InvalidCallHandle);

    scripted->hangUp(id);
    ASSERT_EQ(service().deallocateCall(call), 0);
    EXPECT_EQ(lineAudio(waveIn), nullptr) << "the id dies with the call";
}

TEST_F(TelephonyServiceTest, SetCallParamsSwitchesToPassthrough)
{
    openLine();
    scripted->offerCall();
    const CallHandle call = take().at(0).device;
    EXPECT_EQ(service().setCallParams(call, BearerMode::Passthrough, 2400, 1200),
              ServiceError::InvalidCallParams);
    EXPECT_EQ(service().setCallParams(call, 0, 1200, 115200), ServiceError::InvalidBearerMode);
    const LineResult request = service().setCallParams(call, BearerMode::Passthrough, 1200, 115200);
    ASSERT_GT(request, 0);
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    expectMessage(got[0], LineMessageKind::Reply, 0, static_cast<std::uint32_t>(request), 0);
    EXPECT_EQ(scripted->lastRequest(Op::SetBearer)->value, BearerMode::Passthrough);
    CallInfo info;
    service().getCallInfo(call, &info);
    EXPECT_EQ(info.bearerMode, BearerMode::Passthrough);
}

TEST_F(TelephonyServiceTest, NewLineIsAnnouncedToEveryApplicationWithoutInstance)
{
    openLine();
    scripted->addLine(ScriptedProvider::defaultLine(QStringLiteral("Second")));
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    expectMessage(got[0], LineMessageKind::Create, 0, 1);
    EXPECT_EQ(got[0].instance, 0u);
    LineDevCaps caps;
    ASSERT_EQ(service().getDevCaps(app, 1, kApiVersion, 0, &caps), 0);
    EXPECT_EQ(caps.lineName, QStringLiteral("Second"));
}

TEST_F(TelephonyServiceTest, LineStatesFollowTheMaskButReinitAlwaysArrives)
{
    LineHandle line = 0;
    ASSERT_EQ(service().open(app, 0, &line, kApiVersion, 0, 1, Privilege::Owner, MediaMode::AutomatedVoice),
              0);
    ASSERT_EQ(service().setStatusMessages(line, LineDevStateBit::OutOfService, 0), 0);
    scripted->setLineState(0, LineDevStateBit::Maintenance);
    scripted->setLineState(0, LineDevStateBit::OutOfService);
    scripted->setLineState(0, LineDevStateBit::Reinit);
    auto got = take();
    ASSERT_EQ(got.size(), 2u);
    expectMessage(got[0], LineMessageKind::LineDevState, line, LineDevStateBit::OutOfService);
    expectMessage(got[1], LineMessageKind::LineDevState, line, LineDevStateBit::Reinit);

    scripted->setLineState(0, LineDevStateBit::Removed);
    got = take();
    ASSERT_EQ(got.size(), 2u);
    expectMessage(got[0], LineMessageKind::LineDevState, line, LineDevStateBit::Removed);
    expectMessage(got[1], LineMessageKind::Close, line, 0);
    EXPECT_EQ(service().close(line), ServiceError::InvalidLineHandle) << "a removed line is closed";
}

TEST_F(TelephonyServiceTest, ShutdownStopsDeliveryOfQueuedMessages)
{
    const LineHandle line = openLine(Privilege::None);
    CallHandle call = 0;
    ASSERT_GT(service().makeCall(line, &call, QStringLiteral("1"), 0, nullptr), 0);
    ASSERT_EQ(service().shutdown(app), 0);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(scripted->lineOpen(0));
    LineDevCaps caps;
    EXPECT_EQ(service().getDevCaps(app, 0, kApiVersion, 0, &caps), ServiceError::InvalidAppHandle);
}

TEST_F(TelephonyServiceTest, TranslatesCanonicalNumbers)
{
    struct Case {
        const char *in;
        const char *out; // nullptr: refused
    } cases[] = {
        {"+86 (10) 6552-1234", "01065521234"},
        {"+86 13800138000", "13800138000"},
        {"+1 (425) 555-0100", "0014255550100"},
        {"+44 (20) 7946 0000 | sub", "00442079460000"},
        {"5551234", "5551234"},
        {"9,5551234", "9,5551234"},
        {"", nullptr},
        {"+86 (10 5551234", nullptr},
        {"call me", nullptr},
    };
    for (const Case &c : cases) {
        QString out;
        const LineResult r = service().translateAddress(app, 0, kApiVersion, QString::fromLatin1(c.in), 0,
                                                        TranslateOption::CancelCallWaiting, &out);
        if (c.out) {
            EXPECT_EQ(r, 0) << c.in;
            EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.in;
        } else {
            EXPECT_EQ(r, ServiceError::InvalidAddress) << c.in;
        }
    }
}

TEST_F(TelephonyServiceTest, QueuedMessagesDieWithTheService)
{
    openLine();
    scripted->offerCall();
    TelephonyService::install(nullptr); // queued messages die with the service
    EXPECT_TRUE(take().empty());
}

} // namespace
} // namespace tollvane::line::testing
