// Calls through the line device against the scripted provider: answering, dialing,
// redials, cancelling, digits, caller ID and the events and log codes they produce.
#include "DeviceFixture.h"
#include "line/service/DataLine.h"

#include "platform/ApdException.h"
#include "platform/ErrorReport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <stdexcept>

namespace tollvane::line::devicetest {
namespace {

using Op = ScriptedProvider::Op;

QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromLatin1(i);
    return out;
}

TEST_F(DeviceTest, DialWhileAutoAnswerHoldsTheLineDoesNothingUntilCancelledAndIdle)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    settle();
    events.clear();

    d.Dial(QStringLiteral("5551234"));
    settle();
    EXPECT_EQ(provider->count(Op::MakeCall), 0);
    EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(',')).toStdString();

    d.CancelCall();
    waitIdle();
    events.clear();
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    ASSERT_EQ(provider->count(Op::MakeCall), 1);
    EXPECT_EQ(provider->lastRequest(Op::MakeCall)->dialString, QStringLiteral("5551234"));
    EXPECT_EQ(logCodes(), L({"1", "3", "6"}));
}

TEST_F(DeviceTest, BusyCallIsRedialedAfterTheWaitUntilTheAttemptsAreUsedUp)
{
    HookedDevice &d = makeDevice();
    provider->outcome = DialOutcome::Busy;
    d.MaxAttempts = 3;
    d.RetryWait = 2;
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("fail")); }, 10000));
    settle(200);

    EXPECT_EQ(events, L({"log 1", "log 3", "log 9", "log 8", "retry wait", //
                         "log 3", "log 9", "log 8", "retry wait",          //
                         "log 3", "log 9", "log 8", "log 2", "log 10", "fail"}))
        << events.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(provider->count(Op::MakeCall), 3);
    int waits = 0;
    for (const StatusReport &r : statusEvents)
        if (r.message == kStatusRetryWait) {
            ++waits;
            EXPECT_EQ(r.p1, 8);
            EXPECT_EQ(r.p2, 0);
            EXPECT_EQ(r.p3, 0);
            EXPECT_FALSE(r.first);
            EXPECT_FALSE(r.last);
        }
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(d.AttemptCount(), 3);
}

struct OneAttemptCase {
    const char *name;
    std::uint32_t state;
    std::uint32_t mode;
    QStringList logs;
};

class OneAttempt : public DeviceTest, public ::testing::WithParamInterface<OneAttemptCase> {};

TEST_P(OneAttempt, UnsuccessfulCallIsNotRedialed)
{
    const OneAttemptCase &c = GetParam();
    HookedDevice &d = makeDevice();
    provider->outcome = DialOutcome::Dialing;
    d.MaxAttempts = 1;
    d.RetryWait = 1;
    d.Dial(QStringLiteral("5551234"));
    settle();
    ASSERT_EQ(provider->calls().size(), 1u);
    provider->setState(provider->calls().front(), c.state, c.mode);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("fail")); }));
    settle(1200); // past the time a redial would have come

    EXPECT_EQ(provider->count(Op::MakeCall), 1);
    EXPECT_EQ(logCodes(), c.logs) << logCodes().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(events.count(QStringLiteral("fail")), 1);
    EXPECT_FALSE(d.RetryPending());
}

INSTANTIATE_TEST_SUITE_P(
    States, OneAttempt,
    ::testing::Values(OneAttemptCase{"Busy", CallStateBit::Busy, 0, L({"1", "3", "9", "8", "2", "10"})},
                      OneAttemptCase{"DisconnectedBusy", CallStateBit::Disconnected, DisconnectMode::Busy,
                                     L({"1", "3", "9", "8", "2", "10"})},
                      OneAttemptCase{"DisconnectedNoAnswer", CallStateBit::Disconnected,
                                     DisconnectMode::NoAnswer, L({"1", "3", "8", "2", "10"})},
                      OneAttemptCase{"SpecialInfo", CallStateBit::SpecialInfo, 0,
                                     L({"1", "3", "8", "2", "10"})},
                      OneAttemptCase{"Idle", CallStateBit::Idle, 0, L({"1", "3", "8", "2", "10"})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, CancelBeforeConnectionLogsDialFailedAndPostsTheFailure)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    settle();
    events.clear();
    EXPECT_TRUE(d.CancelCall());
    settle();
    EXPECT_EQ(events, L({"log 7", "log 8", "log 2", "log 10", "fail"}));
    EXPECT_TRUE(d.Cancelled);
    EXPECT_FALSE(d.WaitingForCall);
}

TEST_F(DeviceTest, CancelOfAConnectedCallLogsNoFailure)
{
    HookedDevice &d = makeDevice();
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    events.clear();
    d.CancelCall();
    settle();
    // Without voice the connected call had the port open.
    EXPECT_EQ(events, L({"log 7", "log 8", "log 2", "port close"}));
    EXPECT_EQ(d.CallState(), 0);
    EXPECT_EQ(provider->count(Op::Drop), 1);
}

TEST_F(DeviceTest, FinalReportReachesTheStatusDisplayButNotOnTapiStatus)
{
    HookedDevice &d = makeDevice();
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    d.CancelCall();
    settle();

    ASSERT_FALSE(status->reports.empty());
    const StatusReport &final = status->reports.back();
    EXPECT_TRUE(final.last);
    EXPECT_EQ(final.message, 0);
    EXPECT_EQ(final.p1 | final.p2 | final.p3 | final.device, 0);
    for (const StatusReport &r : statusEvents)
        EXPECT_FALSE(r.message == 0 && r.p1 == 0 && r.p2 == 0 && r.p3 == 0);
    // The connected report is the call's "Last" one that OnTapiStatus does see.
    bool connectedSeen = false;
    for (const StatusReport &r : statusEvents)
        if (r.message == int(LineMessageKind::CallState) && r.p1 == int(CallStateBit::Connected))
            connectedSeen = r.last;
    EXPECT_TRUE(connectedSeen);
}

TEST_F(DeviceTest, FailureDetachedAroundCancelCallStaysUnreported)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    settle();
    events.clear();
    const TNotifyEvent saved = d.OnTapiFail;
    d.OnTapiFail = {};
    d.CancelCall();
    d.OnTapiFail = saved;
    settle();
    EXPECT_EQ(events, L({"log 7", "log 8", "log 2", "log 10"}));

    // Attached again, the next failure is reported.
    d.AutoAnswer();
    settle();
    events.clear();
    d.CancelCall();
    settle();
    EXPECT_TRUE(events.contains(QStringLiteral("fail")));
}

TEST_F(DeviceTest, CancelStopsPlaybackOrRecordingFirst)
{
    HookedDevice &d = makeDevice();
    for (TWaveState state : {wsPlaying, wsRecording}) {
        d.AutoAnswer();
        settle();
        events.clear();
        d.WaveState = state;
        d.CancelCall();
        settle();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.first(),
                  state == wsPlaying ? QStringLiteral("stop playback") : QStringLiteral("stop recording"));
        EXPECT_EQ(events.at(1), QStringLiteral("log 7"));
    }
}

struct OfferCase {
    const char *name;
    std::uint32_t media;
    bool enableVoice;
    bool taken;
};

class Offered : public DeviceTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(Offered, CallIsTakenOnlyForTheMediaTheDeviceHandles)
{
    const OfferCase &c = GetParam();
    HookedDevice &d = makeDevice();
    d.SetEnableVoice(c.enableVoice);
    ASSERT_EQ(d.EnableVoice(), c.enableVoice);
    d.AutoAnswer();
    settle();
    events.clear();
    statusEvents.clear();
    const ProviderCallId call = offer(c.media);
    provider->ring(call, 2);
    settle();

    EXPECT_EQ(provider->count(Op::Accept), c.taken ? 1 : 0);
    EXPECT_EQ(provider->count(Op::Answer), c.taken ? 1 : 0);
    EXPECT_EQ(logCodes().contains(QStringLiteral("4")), c.taken);
    EXPECT_EQ(logCodes().contains(QStringLiteral("5")), c.taken);
    bool offeringReported = false;
    for (const StatusReport &r : statusEvents)
        if (r.message == int(LineMessageKind::CallState) && r.p1 == int(CallStateBit::Offering))
            offeringReported = r.first;
    EXPECT_EQ(offeringReported, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Media, Offered,
    ::testing::Values(OfferCase{"InteractiveVoiceOnly", MediaMode::InteractiveVoice, true, false},
                      OfferCase{"AutomatedVoiceWithoutVoice", MediaMode::AutomatedVoice, false, false},
                      OfferCase{"AutomatedVoiceWithVoice", MediaMode::AutomatedVoice, true, true},
                      OfferCase{"DataModem", MediaMode::DataModem, false, true},
                      OfferCase{"Fax", MediaMode::G3Fax, false, true},
                      OfferCase{"UnknownMedia", MediaMode::Unknown, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, AnswersOnTheRingCountSetAfterAReportForEachRing)
{
    HookedDevice &d = makeDevice();
    d.AnswerOnRing = 6;
    provider->manualAnswer = true;
    d.AutoAnswer();
    settle();
    const ProviderCallId call = offer();
    provider->ring(call, 5);
    settle();
    EXPECT_EQ(provider->count(Op::Answer), 0);
    provider->ring(call, 1);
    settle();
    EXPECT_EQ(provider->count(Op::Answer), 1);
    provider->connect(call);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));

    std::vector<int> ringCounts;
    for (const StatusReport &r : statusEvents)
        if (r.message == int(LineMessageKind::LineDevState)) {
            EXPECT_EQ(r.p1, 2);
            ringCounts.push_back(r.p3);
        }
    EXPECT_EQ(ringCounts, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(logCodes(), L({"1", "4", "5", "6"}));
}

TEST_F(DeviceTest, CallOfferedWhileACloseWaitsIsLeftAloneAndTheNextCallIsAnswered)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    settle();
    const ProviderCallId first = offer();
    provider->ring(first, 1);
    settle();
    events.clear();

    // The caller gives up while it rings. Its drop does not reach idle at once, so the
    // close waits, and another caller rings in meanwhile.
    provider->setAutoStates(false);
    ProviderCallId second = 0;
    QTimer::singleShot(50, [&] {
        second = provider->offerCall(0, MediaMode::AutomatedVoice | MediaMode::DataModem, {});
        provider->sendCallerId(second, CallerIdFlag::Address, QStringLiteral("222"));
        provider->ring(second, 3);
    });
    QTimer::singleShot(300, [&] { provider->idle(first); });
    provider->hangUp(first);
    ASSERT_TRUE(waitFor([&] { return !d.IsLineActive() && second != 0; }));
    settle();
    provider->setAutoStates(true);

    EXPECT_EQ(provider->count(Op::Accept), 1) << "the call rang in during the close";
    EXPECT_EQ(provider->count(Op::Answer), 0);
    EXPECT_EQ(d.CurrentCall(), 0u);
    EXPECT_FALSE(d.LineOpen());
    EXPECT_EQ(logCodes(), L({"8", "2", "10"}));
    EXPECT_TRUE(events.contains(QStringLiteral("fail")));
    EXPECT_FALSE(events.join(',').contains(QStringLiteral("caller"))) << events.join(',').toStdString();

    // Re-armed, the line answers the next caller and closes its call when it hangs up.
    events.clear();
    d.AutoAnswer();
    const ProviderCallId third = offer();
    provider->ring(third, 2);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    provider->hangUp(third);
    ASSERT_TRUE(waitFor([&] { return !d.IsLineActive(); }));
    EXPECT_EQ(logCodes(), L({"1", "4", "5", "6", "8", "2"}));
}

struct CallerCase {
    const char *name;
    std::uint32_t flags;
    const char *number;
    const char *callerName;
    const char *id;
    const char *idName;
};

class CallerId : public DeviceTest, public ::testing::WithParamInterface<CallerCase> {};

TEST_P(CallerId, NumberAndNameFollowTheCallerIdFlags)
{
    const CallerCase &c = GetParam();
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    settle();
    const ProviderCallId call = offer();
    events.clear();
    provider->sendCallerId(call, c.flags, QString::fromUtf8(c.number), QString::fromUtf8(c.callerName));
    settle();
    EXPECT_EQ(
        events,
        QStringList{
            QStringLiteral("caller [%1] [%2]").arg(QString::fromUtf8(c.id), QString::fromUtf8(c.idName))});
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CallerId,
    ::testing::Values(
        CallerCase{"Blocked", CallerIdFlag::Blocked, "", "", "Caller ID Blocked", "Caller ID Blocked"},
        CallerCase{"OutOfArea", CallerIdFlag::OutOfArea, "", "", "Out of Area Call", "Out of Area Call"},
        CallerCase{"Unknown", CallerIdFlag::Unknown, "", "", "Unknown", "Unknown"},
        CallerCase{"Unavailable", CallerIdFlag::Unavail, "", "", "Unavailable", "Unavailable"},
        CallerCase{"BlockedBeatsOutOfArea", CallerIdFlag::Blocked | CallerIdFlag::OutOfArea, "", "",
                   "Caller ID Blocked", "Caller ID Blocked"},
        CallerCase{"NumberAndNameTrimmed", CallerIdFlag::Address | CallerIdFlag::Name, " 5551234 ",
                   " \xE5\xBC\xA0\xE4\xB8\x89 ", "5551234", "\xE5\xBC\xA0\xE4\xB8\x89"},
        CallerCase{"AddressWithBlockedName", CallerIdFlag::Address | CallerIdFlag::Blocked, "5551234", "x",
                   "5551234", "Caller ID Blocked"}),
    [](const auto &info) { return std::string(info.param.name); });

struct DigitCase {
    const char *name;
    bool interrupt;
    TWaveState state;
    QStringList events;
};

class Digits : public DeviceTest, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(Digits, DigitIsReportedUnlessLostToAnUninterruptiblePlayback)
{
    const DigitCase &c = GetParam();
    HookedDevice &d = makeDevice();
    d.SetEnableVoice(true);
    d.AutoAnswer();
    settle();
    const ProviderCallId call = offer();
    provider->ring(call, 2);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    ASSERT_EQ(provider->count(Op::MonitorDigits), 1);
    events.clear();
    d.InterruptPlayback = c.interrupt;
    d.WaveState = c.state;
    provider->sendDigits(call, QStringLiteral("5"));
    settle();
    EXPECT_EQ(events, c.events) << events.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Playback, Digits,
    ::testing::Values(DigitCase{"InterruptStopsPlaybackFirst", true, wsPlaying,
                                L({"stop playback", "digit 5 0", "log 11"})},
                      DigitCase{"LostDuringPlayback", false, wsPlaying, L({"log 11"})},
                      DigitCase{"NoPlaybackRunning", false, wsIdle, L({"digit 5 0", "log 11"})},
                      DigitCase{"WhileRecording", false, wsRecording, L({"digit 5 0", "log 11"})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, DataCallOpensThePortOnTheCallAndClosesItWithTheCall)
{
    HookedDevice &d = makeDevice();
    port->ComNumber = 0; // only the call's handle can open it
    provider->manualAnswer = true;
    d.AutoAnswer();
    settle();
    ASSERT_TRUE(d.WaitingForCall);
    const ProviderCallId call = offer(MediaMode::DataModem);
    provider->ring(call, 2);
    settle();
    provider->connect(call);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));

    EXPECT_TRUE(port->Open());
    EXPECT_GT(port->TapiCommHandle, 0);
    EXPECT_EQ(port->DeviceName, QStringLiteral("Scripted Line 1"));
    EXPECT_FALSE(d.WaitingForCall);
    EXPECT_EQ(events.mid(events.indexOf(QStringLiteral("log 6"))), L({"log 6", "port open", "connect"}));

    events.clear();
    provider->hangUp(call);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("port close")); }));
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(port->TapiCommHandle, kNoCommHandle);
    EXPECT_EQ(logCodes(), L({"8", "2"}));
}

TEST_F(DeviceTest, SwitchToDataModeHandsAVoiceCallToThePort)
{
    HookedDevice &d = makeDevice();
    d.SetEnableVoice(true);
    d.AutoAnswer();
    settle();
    const ProviderCallId call = offer(MediaMode::AutomatedVoice);
    provider->ring(call, 2);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    EXPECT_FALSE(port->Open());
    d.SwitchToDataMode();
    EXPECT_EQ(provider->lastRequest(Op::SetBearer)->value, BearerMode::Passthrough);
    EXPECT_TRUE(port->Open());
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("port open")); }));
}

TEST_F(DeviceTest, FailedDialPostsTheFailureOnceOrRaisesWithoutAHandler)
{
    HookedDevice &d = makeDevice();
    provider->failNext(Op::MakeCall, ServiceError::CallUnavail);
    d.Dial(QStringLiteral("5551234"));
    settle();
    EXPECT_EQ(logCodes(), L({"1", "3", "10", "8", "2", "10"}));
    EXPECT_EQ(events.count(QStringLiteral("fail")), 1);
    EXPECT_FALSE(d.IsLineActive());

    waitIdle();
    d.OnTapiFail = {};
    provider->failNext(Op::MakeCall, ServiceError::CallUnavail);
    try {
        d.Dial(QStringLiteral("5551234"));
        FAIL() << "no exception";
    } catch (const ETapiCallUnavail &e) {
        EXPECT_EQ(e.code(), -13805);
        EXPECT_EQ(e.message(), QStringLiteral("Call unavailable"));
    }
}

TEST_F(DeviceTest, ServiceErrorCallUnavailRaisesCode13805)
{
    HookedDevice &d = makeDevice();
    provider->failNext(Op::OpenLine, ServiceError::CallUnavail);
    try {
        d.AutoAnswer();
        FAIL() << "no exception";
    } catch (const EAPDException &e) {
        EXPECT_EQ(e.code(), -13805);
        EXPECT_EQ(e.message(), QStringLiteral("Call unavailable"));
    }
}

struct CheckPortCase {
    const char *name;
    bool withPort;
    TTapiMode mode;
    bool callInProgress;
    int code;
};

class PortCheck : public DeviceTest, public ::testing::WithParamInterface<CheckPortCase> {};

TEST_P(PortCheck, DialAndAutoAnswerNeedAFreePortInTapiMode)
{
    const CheckPortCase &c = GetParam();
    HookedDevice &d = makeDevice();
    if (c.callInProgress) {
        d.Dial(QStringLiteral("1"));
        ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    }
    if (!c.withPort)
        port.reset();
    else
        port->TapiMode = c.mode;
    for (int op = 0; op < 2; ++op) {
        try {
            if (op == 0)
                d.Dial(QStringLiteral("5551234"));
            else
                d.AutoAnswer();
            FAIL() << "no exception";
        } catch (const EAPDException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), apd::errorMessage(c.code));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PortCheck,
                         ::testing::Values(CheckPortCase{"NoPort", false, tmOn, false, -1005},
                                           CheckPortCase{"TapiModeOff", true, tmOff, false, -13929},
                                           CheckPortCase{"CallInProgress", true, tmOn, true, -13928},
                                           CheckPortCase{"AutoBecomesOnButBusy", true, tmAuto, true, -13928}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, ExceptionFromAHandlerIsReportedAndTheDeviceGoesOn)
{
    QStringList reported;
    setErrorReporter([&](const QString &text) { reported << text; });
    HookedDevice &d = makeDevice();
    d.OnTapiConnect = [](TApdCustomTapiDevice *) { throw std::runtime_error("handler failed"); };
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QStringList{QStringLiteral("handler failed")});

    events.clear();
    d.CancelCall();
    settle();
    EXPECT_EQ(events, L({"log 7", "log 8", "log 2", "port close"}));
    setErrorReporter({});
}

struct OutageCase {
    const char *name;
    std::uint32_t state;
};

class Outage : public DeviceTest, public ::testing::WithParamInterface<OutageCase> {};

TEST_P(Outage, LineOutageOrRemovalEndsTheCallForGood)
{
    HookedDevice &d = makeDevice();
    d.RetryWait = 1;
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    events.clear();
    provider->setLineState(0, GetParam().state);
    settle();
    EXPECT_EQ(logCodes(), L({"8", "2"}));
    EXPECT_FALSE(d.IsLineActive());
    EXPECT_FALSE(d.LineOpen());
    EXPECT_EQ(d.CallState(), 0);
}

INSTANTIATE_TEST_SUITE_P(States, Outage,
                         ::testing::Values(OutageCase{"OutOfService", LineDevStateBit::OutOfService},
                                           OutageCase{"Maintenance", LineDevStateBit::Maintenance},
                                           OutageCase{"LineDisconnected", LineDevStateBit::Disconnected},
                                           OutageCase{"LineRemoved", LineDevStateBit::Removed}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceTest, ReinitRequestShutsTheLineApplicationDownUntilTheNextOperation)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    settle();
    ASSERT_NE(d.AppHandle(), 0u);
    ASSERT_EQ(store->values.size(), 1);
    provider->setLineState(0, LineDevStateBit::Reinit);
    settle();
    EXPECT_EQ(d.AppHandle(), 0u);
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_FALSE(d.IsLineActive());

    d.AutoAnswer();
    EXPECT_NE(d.AppHandle(), 0u);
    EXPECT_EQ(store->values.size(), 1);
    EXPECT_TRUE(d.LineOpen());
}

// The device's two waits, callable from here.
class WaitingDevice : public HookedDevice {
public:
    using HookedDevice::HookedDevice;
    using TApdCustomTapiDevice::WaitForCallState;
    using TApdCustomTapiDevice::WaitForReply;
};

class Waits : public DeviceTest {
protected:
    WaitingDevice &makeWaitingDevice()
    {
        makeWindow();
        auto d = std::make_unique<WaitingDevice>(owner.get());
        WaitingDevice &ref = *d;
        device = std::move(d);
        ref.SetSelectedDevice(QStringLiteral("Scripted Line 1"));
        attach(ref);
        return ref;
    }
};

TEST_F(Waits, WaitForReplyReturnsTheResultAnImmediateErrorOrOneWhenTheLineGoes)
{
    WaitingDevice &d = makeWaitingDevice();
    // An id that is no request is returned at once.
    EXPECT_EQ(d.WaitForReply(0), 0);
    EXPECT_EQ(d.WaitForReply(ServiceError::InvalidCallHandle), ServiceError::InvalidCallHandle);

    d.AutoAnswer();
    offer();
    ASSERT_NE(d.CurrentCall(), 0u);
    provider->failNext(Op::Answer, ServiceError::OperationUnavail);
    EXPECT_EQ(d.WaitForReply(d.Service().answer(d.CurrentCall())), ServiceError::OperationUnavail);
    EXPECT_EQ(d.WaitForReply(d.Service().answer(d.CurrentCall())), 0);

    // A nested wait returns 1 at once; the outer one returns 1 when the line stops
    // being active.
    QStringList order;
    QTimer::singleShot(0, [&] { order << QStringLiteral("nested %1").arg(d.WaitForReply(424242)); });
    QTimer::singleShot(50, [&] {
        order << QStringLiteral("cancel");
        d.CancelCall();
    });
    EXPECT_EQ(d.WaitForReply(424242), 1);
    EXPECT_EQ(order, L({"nested 1", "cancel"}));
}

TEST_F(Waits, WaitForCallStateReturnsZeroOnTheStateAndOneWhenNestedOrTheLineGoes)
{
    WaitingDevice &d = makeWaitingDevice();
    d.AutoAnswer();
    const ProviderCallId call = offer();
    provider->ring(call, 2);
    ASSERT_TRUE(waitFor([&] { return d.IsConnected(); }));
    EXPECT_EQ(d.WaitForCallState(CallStateBit::Connected), 0) << "the state already reported";

    QTimer::singleShot(30, [&] { provider->setState(call, CallStateBit::OnHold); });
    EXPECT_EQ(d.WaitForCallState(CallStateBit::OnHold), 0);

    QStringList order;
    QTimer::singleShot(
        0, [&] { order << QStringLiteral("nested %1").arg(d.WaitForCallState(CallStateBit::Idle)); });
    QTimer::singleShot(50, [&] {
        order << QStringLiteral("cancel");
        d.CancelCall();
    });
    EXPECT_EQ(d.WaitForCallState(CallStateBit::Conferenced), 1);
    EXPECT_EQ(order, L({"nested 1", "cancel"}));
}

// Another application of the process with the line open: it hears the re-initialisation
// request too, and the service refuses new applications until it has shut down.
struct OtherLineApp {
    TelephonyService &service = TelephonyService::instance();
    LineAppHandle app = 0;
    OtherLineApp()
    {
        std::uint32_t devices = 0;
        EXPECT_EQ(service.initialize([](const LineMessage &) {}, QString(), &app, &devices), 0);
        LineHandle line = 0;
        EXPECT_EQ(service.open(app, 0, &line, kApiVersion, 0, 0, Privilege::None, MediaMode::DataModem), 0);
    }
    ~OtherLineApp() { shutdown(); }
    void shutdown()
    {
        if (app != 0)
            service.shutdown(app);
        app = 0;
    }
};

class ReinitWait : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        saved = TApdCustomTapiDevice::ReinitWaitMs;
        TApdCustomTapiDevice::ReinitWaitMs = kWaitMs;
    }
    void TearDown() override
    {
        TApdCustomTapiDevice::ReinitWaitMs = saved;
        DeviceTest::TearDown();
    }
    static constexpr std::uint32_t kWaitMs = 600;
    // The wait is measured by the millisecond tick, this clock rounds differently.
    static constexpr qint64 kTickSlackMs = 20;
    std::uint32_t saved = 0;
};

TEST_F(ReinitWait, InitializationRefusedForReinitWaitsOnceAndTriesAgain)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    OtherLineApp other;
    provider->setLineState(0, LineDevStateBit::Reinit);
    settle();
    ASSERT_EQ(d.AppHandle(), 0u);

    // The other application shuts down while the device waits; messages run meanwhile.
    bool shutDuringWait = false;
    QTimer::singleShot(100, [&] {
        other.shutdown();
        shutDuringWait = true;
    });
    QElapsedTimer clock;
    clock.start();
    d.AutoAnswer();
    EXPECT_TRUE(shutDuringWait);
    EXPECT_GE(clock.elapsed(), qint64(kWaitMs) - kTickSlackMs);
    EXPECT_NE(d.AppHandle(), 0u);
    EXPECT_TRUE(d.LineOpen());
    EXPECT_EQ(store->values.size(), 1);
}

TEST_F(ReinitWait, SecondRefusalGivesUpWithoutApplicationHandle)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    OtherLineApp other; // never shuts down
    provider->setLineState(0, LineDevStateBit::Reinit);
    settle();
    ASSERT_EQ(d.AppHandle(), 0u);

    QElapsedTimer clock;
    clock.start();
    d.InitializeLineApp();
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(d.AppHandle(), 0u);
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_GE(waited, qint64(kWaitMs) - kTickSlackMs);
    EXPECT_LT(waited, qint64(2 * kWaitMs)) << "waited more than once";

    // Once the other application has gone, the next operation initializes again.
    other.shutdown();
    d.AutoAnswer();
    EXPECT_NE(d.AppHandle(), 0u);
    EXPECT_TRUE(d.LineOpen());
}

TEST_F(DeviceTest, NewLineDeviceReachesEveryDeviceOfTheProcess)
{
    HookedDevice &d = makeDevice();
    auto other = std::make_unique<TApdCustomTapiDevice>(owner.get());
    ASSERT_EQ(d.DeviceList().size(), 1);
    provider->addLine(ScriptedProvider::defaultLine(QStringLiteral("Scripted Line 2")));
    settle();
    EXPECT_EQ(d.DeviceList(),
              (QStringList{QStringLiteral("Scripted Line 1"), QStringLiteral("Scripted Line 2")}));
    EXPECT_EQ(other->DeviceList(), d.DeviceList());
    EXPECT_EQ(d.NumLineDevices(), 2);
}

TEST_F(DeviceTest, PassthroughCallIsQuiet)
{
    HookedDevice &d = makeDevice();
    d.OpenPassthrough();
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    // The line itself is the port's: no call is placed until the port dials.
    EXPECT_FALSE(provider->lastRequest(Op::MakeCall));
    EXPECT_TRUE(port->Open());
    ASSERT_TRUE(port->Channel());
    EXPECT_TRUE(port->Channel()->passthrough());
    EXPECT_TRUE(statusEvents.empty());
    EXPECT_TRUE(status->reports.empty());
}

} // namespace
} // namespace tollvane::line::devicetest
