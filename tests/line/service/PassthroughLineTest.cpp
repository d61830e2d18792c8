// A call placed with the passthrough bearer holds the line for the port: connected at
// once with no call at the provider; its data line answers the next caller or dials,
// and only the data line hears of that call.
#include "ServiceFixture.h"
#include "line/service/DataLine.h"

#include <QObject>

namespace tollvane::line::testing {
namespace {

using Event = DataLine::Event;
using Op = ScriptedProvider::Op;

class PassthroughLineTest : public ServiceFixture {
protected:
    // Places the passthrough call and returns its data line.
    std::shared_ptr<DataLine> holdLine()
    {
        line = openLine(Privilege::None, MediaMode::DataModem);
        CallParams params;
        params.bearerMode = BearerMode::Passthrough;
        params.mediaMode = MediaMode::DataModem;
        EXPECT_GT(service().makeCall(line, &call, QString(), 0, &params), 0);
        const auto got = take();
        EXPECT_EQ(got.size(), 2u);
        if (got.size() == 2) {
            EXPECT_EQ(got[0].kind, LineMessageKind::Reply);
            EXPECT_EQ(got[1].kind, LineMessageKind::CallState);
            EXPECT_EQ(got[1].param1, CallStateBit::Connected);
        }
        std::int32_t handle = 0;
        EXPECT_EQ(service().getId(call, QStringLiteral("wave/in"), &handle), ServiceError::ResourceUnavail);
        EXPECT_EQ(service().getId(call, QStringLiteral("comm/datamodem"), &handle), 0);
        std::shared_ptr<DataLine> data = dataLine(handle);
        EXPECT_TRUE(data);
        if (data)
            QObject::connect(data.get(), &DataLine::lineEvent, [this](Event e) { events.push_back(e); });
        return data;
    }

    LineHandle line = 0;
    CallHandle call = 0;
    std::vector<Event> events;
};

TEST_F(PassthroughLineTest, HoldsTheLineWithoutACallAtTheProvider)
{
    std::shared_ptr<DataLine> data = holdLine();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->passthrough());
    EXPECT_FALSE(data->through());
    EXPECT_FALSE(scripted->lastRequest(Op::MakeCall));
    CallStatus status;
    ASSERT_EQ(service().getCallStatus(call, &status), 0);
    EXPECT_EQ(status.callState, CallStateBit::Connected);

    // Dropping it frees the line and ends the channel.
    EXPECT_GT(service().drop(call), 0);
    const auto got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].param1, CallStateBit::Idle);
    EXPECT_TRUE(data->closed());
    EXPECT_EQ(events, std::vector<Event>{Event::Closed});
    EXPECT_EQ(service().deallocateCall(call), 0);
}

TEST_F(PassthroughLineTest, AnswersTheNextCallerAtItsFirstRingAndHearsTheHangUp)
{
    std::shared_ptr<DataLine> data = holdLine();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->answer(), 0);
    const ProviderCallId caller = scripted->offerCall(0, MediaMode::G3Fax);
    scripted->ring(caller);
    EXPECT_TRUE(take().empty()) << "the caller is the data line's, no application hears of it";
    EXPECT_EQ(scripted->lastRequest(Op::Answer)->call, caller);
    ASSERT_TRUE(data->through());
    EXPECT_EQ(data->audio(), scripted->audio(caller));
    EXPECT_EQ(events, (std::vector<Event>{Event::Ring, Event::Connected}));

    const std::shared_ptr<CallAudio> audio = data->audio();
    scripted->hangUp(caller);
    settle();
    EXPECT_EQ(events.back(), Event::HungUp);
    EXPECT_FALSE(data->through());
    EXPECT_TRUE(audio->ended.load());
    EXPECT_TRUE(scripted->ops().contains(QStringLiteral("release")));
}

TEST_F(PassthroughLineTest, CallerRingingBeforeTheAnswerIsAskedForIsAnsweredThen)
{
    std::shared_ptr<DataLine> data = holdLine();
    ASSERT_TRUE(data);
    const ProviderCallId caller = scripted->offerCall(0, MediaMode::G3Fax);
    scripted->ring(caller, 2);
    settle();
    EXPECT_FALSE(scripted->lastRequest(Op::Answer));
    EXPECT_EQ(events, (std::vector<Event>{Event::Ring, Event::Ring}));
    EXPECT_EQ(data->answer(), 0);
    settle();
    EXPECT_TRUE(data->through());
}

struct DialCase {
    const char *name;
    std::function<void(ScriptedProvider &, ProviderCallId)> result;
    Event expected;
};

TEST_F(PassthroughLineTest, DialReportsTheLinesRealCallResult)
{
    const DialCase cases[] = {
        {"answered", [](ScriptedProvider &p, ProviderCallId c) { p.connect(c); }, Event::Connected},
        {"busy state", [](ScriptedProvider &p, ProviderCallId c) { p.busy(c); }, Event::Busy},
        {"disconnected busy",
         [](ScriptedProvider &p, ProviderCallId c) { p.hangUp(c, DisconnectMode::Busy); }, Event::Busy},
        {"no answer",
         [](ScriptedProvider &p, ProviderCallId c) { p.hangUp(c, DisconnectMode::NoAnswer); }, Event::NoAnswer},
        {"unreachable",
         [](ScriptedProvider &p, ProviderCallId c) { p.hangUp(c, DisconnectMode::BadAddress); },
         Event::NoAnswer},
    };
    for (const DialCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<DataLine> data = holdLine();
        ASSERT_TRUE(data);
        scripted->setAutoStates(false);
        ASSERT_EQ(data->dial(QStringLiteral("5551234")), 0);
        const auto request = scripted->lastRequest(Op::MakeCall);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->dialString, QStringLiteral("5551234"));
        EXPECT_EQ(request->params.bearerMode, BearerMode::Passthrough);
        c.result(*scripted, request->call);
        settle();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.expected);
        EXPECT_EQ(data->through(), c.expected == Event::Connected);
        EXPECT_TRUE(take().empty()) << "the dialled call is the data line's alone";
        scripted->setAutoStates(true);
        EXPECT_GT(service().drop(call), 0);
        settle();
        EXPECT_EQ(service().deallocateCall(call), 0);
        EXPECT_EQ(service().close(line), 0);
        events.clear();
        take();
    }
}

TEST_F(PassthroughLineTest, DialRefusesABadNumberAndASecondCall)
{
    std::shared_ptr<DataLine> data = holdLine();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dial(QStringLiteral("12;34")), ServiceError::InvalidAddress);
    scripted->setAutoStates(false);
    EXPECT_EQ(data->dial(QStringLiteral("1")), 0);
    EXPECT_EQ(data->dial(QStringLiteral("2")), ServiceError::InvalidCallState);
    // Letting go of the port ends the call being dialled.
    const ProviderCallId dialled = scripted->lastRequest(Op::MakeCall)->call;
    data->close();
    EXPECT_EQ(scripted->lastRequest(Op::Drop)->call, dialled);
    EXPECT_EQ(data->dial(QStringLiteral("3")), ServiceError::InvalidCallState);
}

} // namespace
} // namespace tollvane::line::testing
