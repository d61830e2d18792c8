// Our SIP line calls sipp: ringback, answer with our own audio echoed back, early media,
// busy, and giving up before an answer; for a voice call the program follows by
// listening, the line's own ringback and busy tone.
#include "SipPeer.h"

using namespace tollvane::line;
using namespace tollvane::line::sip;
using namespace tollvane::line::sip::test;

namespace {

class SipOutgoing : public SipLineFixture {
protected:
    void startTowards(const Sipp &sipp)
    {
        SipLineConfig config;
        config.user = QStringLiteral("alice");
        config.domain = QStringLiteral("127.0.0.1:%1").arg(sipp.port());
        startLine(config);
    }

    // A passthrough call reports the SIP call's real progress (ringback, busy, the
    // answer); `listening` dials a voice call, which the line follows with local tones.
    bool dial(const QString &number, bool listening = false)
    {
        CallParams params;
        params.bearerMode = listening ? BearerMode::Voice : BearerMode::Passthrough;
        const LineResult request = service->makeCall(line, &call, number, 0, &params);
        return request > 0 && waitReply(request) && call != 0;
    }

    // Seconds (from the recording's start) of the 20 ms frames whose main content is
    // `hz`; an empty list when the tone never came.
    std::vector<double> toneFrames(double hz) const
    {
        std::vector<double> at;
        for (std::size_t i = 0; i + 160 <= recorded.size(); i += 160)
            if (toneShare(recorded.data() + i, 160, hz) > 0.5)
                at.push_back(double(i) / kSampleRate);
        return at;
    }

    // The order in which the call's states were reported.
    std::vector<std::uint32_t> states() const
    {
        std::vector<std::uint32_t> out;
        for (const LineMessage &m : messages)
            if (m.kind == LineMessageKind::CallState)
                out.push_back(m.param1);
        return out;
    }

    bool reported(std::uint32_t state) const
    {
        const auto s = states();
        return std::find(s.begin(), s.end(), state) != s.end();
    }
};

TEST_F(SipOutgoing, RingbackThenAnswerAndWhatWeSendComesBackThroughTheEcho)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_answer.xml"), {QStringLiteral("-rtp_echo")});
    startTowards(sipp);
    // Pauses and the outside-line prefix's comma are not part of a SIP number.
    ASSERT_TRUE(dial(QStringLiteral("0,123 456")));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    const auto s = states();
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0], CallStateBit::Dialing);
    EXPECT_TRUE(reported(CallStateBit::Ringback));
    EXPECT_LT(std::find(s.begin(), s.end(), CallStateBit::Ringback) - s.begin(),
              std::find(s.begin(), s.end(), CallStateBit::Connected) - s.begin());
    ASSERT_EQ(service->monitorDigits(call, DigitMode::Dtmf), 0);

    // A 1 kHz tone, then the key 5 played in band: the tone comes back as audio, the key
    // as an RFC 4733 event (we relay our own in-band keys; the echo returns them).
    std::vector<std::int16_t> said = tone(0, 0.2);
    append(said, tone(1000, 1.0));
    append(said, tone(0, 0.3));
    append(said, dtmf('5', 0.2));
    append(said, tone(0, 0.6));
    feed(said);
    pumpUntil([&] { return pending.empty() && recorded.size() > 3 * kSampleRate; }, 8000);
    bool echoedTone = false;
    for (std::size_t at = 0; at + 1600 <= recorded.size(); at += 160)
        if (toneShare(recorded.data() + at, 1600, 1000) > 0.8)
            echoedTone = true;
    EXPECT_TRUE(echoedTone);
    EXPECT_EQ(digits(), (std::vector<char>{'5'}));

    const LineResult dropped = service->drop(call);
    ASSERT_TRUE(waitReply(dropped));
    ASSERT_GE(waitCallState(CallStateBit::Idle), 0);
    EXPECT_EQ(service->deallocateCall(call), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();

    const SipStats stats = provider->stats();
    ASSERT_GT(stats.media.packets, 100u);
    const double mean = stats.media.intervalSumMs / double(stats.media.packets - 1);
    std::printf(
        "RTP sent: %llu packets, mean interval %.3f ms, max %.3f ms; provider thread CPU %.1f ms over "
        "%.1f s of call\n",
        static_cast<unsigned long long>(stats.media.packets), mean, stats.media.intervalMaxMs,
        double(stats.media.cpuNs) / 1e6, stats.media.seconds);
    EXPECT_NEAR(mean, 20.0, 1.0); // the pacing, not its speed: 20 ms packets
}

TEST_F(SipOutgoing, EarlyMediaIsHeardDuringRingbackAndHangingUpCancels)
{
    Sipp sipp;
    std::vector<std::int16_t> ringback = tone(425, 3.0);
    sipp.writeAudio(ringback);
    sipp.start(QStringLiteral("uas_early_media.xml"), {});
    startTowards(sipp);
    ASSERT_TRUE(dial(QStringLiteral("800")));
    ASSERT_GE(waitCallState(CallStateBit::Ringback), 0) << sipp.output().toStdString();
    pumpUntil([&] { return recorded.size() > std::size_t(kSampleRate); }, 5000);
    bool heard = false;
    for (std::size_t at = 0; at + 1600 <= recorded.size(); at += 160)
        if (toneShare(recorded.data() + at, 1600, 425) > 0.8)
            heard = true;
    EXPECT_TRUE(heard) << recorded.size() << " samples of early media";
    EXPECT_FALSE(reported(CallStateBit::Connected));

    ASSERT_TRUE(waitReply(service->drop(call)));
    ASSERT_GE(waitCallState(CallStateBit::Idle), 0);
    EXPECT_EQ(service->deallocateCall(call), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

class SipBusy : public SipOutgoing, public ::testing::WithParamInterface<const char *> {};

TEST_P(SipBusy, FinalBusyAnswerIsReportedAsBusy)
{
    Sipp sipp;
    sipp.start(QString::fromLatin1(GetParam()), {});
    startTowards(sipp);
    ASSERT_TRUE(dial(QStringLiteral("555")));
    ASSERT_GE(waitCallState(CallStateBit::Busy), 0) << sipp.output().toStdString();
    EXPECT_FALSE(reported(CallStateBit::Connected));
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    EXPECT_EQ(service->deallocateCall(call), 0);
}

// 486 Busy Here and 600 Busy Everywhere.
INSTANTIATE_TEST_SUITE_P(Codes, SipBusy, ::testing::Values("uas_busy.xml", "uas_busy_everywhere.xml"));

TEST_F(SipOutgoing, AVoiceCallIsConnectedAtOnceHearsLocalRingbackThenTheFarEnd)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_answer.xml"),
               {QStringLiteral("-rtp_echo"), QStringLiteral("-d"), QStringLiteral("6500")});
    startTowards(sipp);
    ASSERT_TRUE(dial(QStringLiteral("0123456"), true));
    ASSERT_GE(waitCallState(CallStateBit::Connected, 3000), 0) << sipp.output().toStdString();
    EXPECT_FALSE(reported(CallStateBit::Ringback));
    // What the program plays before the answer goes nowhere; after it, it comes back.
    feed(tone(0, 7.0));
    append(pending, tone(1000, 1.5));
    pumpUntil([&] { return recorded.size() > std::size_t(9 * kSampleRate); }, 15000);
    const std::vector<double> ringback = toneFrames(450);
    ASSERT_FALSE(ringback.empty()) << recorded.size() << " samples";
    // 1 s on, 4 s off: two bursts in the 6.5 s before the answer, each about a second.
    int bursts = 0;
    double burstSeconds = 0;
    for (std::size_t i = 0; i < ringback.size(); ++i) {
        if (i == 0 || ringback[i] - ringback[i - 1] > 0.5)
            ++bursts;
        burstSeconds += 0.02;
    }
    EXPECT_EQ(bursts, 2);
    EXPECT_NEAR(burstSeconds / bursts, 1.0, 0.1);
    EXPECT_LT(ringback.back(), 7.0);
    EXPECT_FALSE(toneFrames(1000).empty()) << "the echo of what we said after the answer";
    ASSERT_TRUE(waitReply(service->drop(call)));
    ASSERT_GE(waitCallState(CallStateBit::Idle), 0);
    EXPECT_EQ(service->deallocateCall(call), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

TEST_F(SipOutgoing, AVoiceCallHearsTheFarEndsEarlyMediaInsteadOfLocalRingback)
{
    Sipp sipp;
    sipp.writeAudio(tone(600, 3.0));
    sipp.start(QStringLiteral("uas_early_media.xml"), {});
    startTowards(sipp);
    ASSERT_TRUE(dial(QStringLiteral("800"), true));
    ASSERT_GE(waitCallState(CallStateBit::Connected, 3000), 0) << sipp.output().toStdString();
    pumpUntil([&] { return recorded.size() > std::size_t(3 * kSampleRate); }, 6000);
    EXPECT_FALSE(toneFrames(600).empty());
    EXPECT_TRUE(toneFrames(450).empty());
    ASSERT_TRUE(waitReply(service->drop(call)));
    ASSERT_GE(waitCallState(CallStateBit::Idle), 0);
    EXPECT_EQ(service->deallocateCall(call), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

TEST_P(SipBusy, AVoiceCallThatFailsHearsBusyToneUntilTheProgramHangsUp)
{
    Sipp sipp;
    sipp.start(QString::fromLatin1(GetParam()), {});
    startTowards(sipp);
    ASSERT_TRUE(dial(QStringLiteral("555"), true));
    ASSERT_GE(waitCallState(CallStateBit::Connected, 3000), 0) << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    pumpUntil([&] { return recorded.size() > std::size_t(3 * kSampleRate); }, 6000);
    // 0.35 s on, 0.35 s off: about half of the frames after the failure carry the tone.
    const std::vector<double> busy = toneFrames(450);
    EXPECT_GT(busy.size(), 50u);
    EXPECT_LT(busy.size(), 100u);
    EXPECT_FALSE(reported(CallStateBit::Busy));
    EXPECT_FALSE(reported(CallStateBit::Disconnected));
    ASSERT_TRUE(waitReply(service->drop(call)));
    ASSERT_GE(waitCallState(CallStateBit::Idle), 0);
    EXPECT_EQ(service->deallocateCall(call), 0);
}

TEST_F(SipOutgoing, TcpCarriesTheSignallingWhenTheLineSaysSo)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_answer.xml"),
               {QStringLiteral("-t"), QStringLiteral("t1"), QStringLiteral("-rtp_echo")});
    // Over TCP a refused connection ends the call at once, so sipp must be listening.
    ASSERT_TRUE(sipp.waitTcpListening()) << sipp.output().toStdString();
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.transport = Transport::Tcp;
    config.domain = QStringLiteral("127.0.0.1:%1").arg(sipp.port());
    startLine(config);
    ASSERT_TRUE(dial(QStringLiteral("0123456")));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    ASSERT_TRUE(waitReply(service->drop(call)));
    ASSERT_GE(waitCallState(CallStateBit::Idle), 0);
    EXPECT_EQ(service->deallocateCall(call), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

TEST_F(SipOutgoing, AnOutboundProxyGetsTheCallForADomainItServes)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_busy.xml"), {});
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    // A domain nobody could reach directly: only the route to the proxy gets there.
    config.domain = QStringLiteral("voip.invalid");
    config.outboundProxy = QStringLiteral("sip:127.0.0.1:%1").arg(sipp.port());
    startLine(config);
    ASSERT_TRUE(dial(QStringLiteral("555")));
    ASSERT_GE(waitCallState(CallStateBit::Busy), 0) << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    EXPECT_EQ(service->deallocateCall(call), 0);
}

TEST_F(SipOutgoing, StoppingTheLineMidCallHangsUpWithBye)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_answer.xml"), {QStringLiteral("-rtp_echo")});
    startTowards(sipp);
    ASSERT_TRUE(dial(QStringLiteral("0123456")));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    // The program ends with the call up (the service goes, its providers stop first):
    // the far end must not be left holding the call.
    app = 0;
    service.reset();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

TEST_F(SipOutgoing, NumbersCannotBeDialledWithoutARegistrarOrDomain)
{
    startLine({});
    CallParams params;
    const LineResult request = service->makeCall(line, &call, QStringLiteral("123"), 0, &params);
    ASSERT_GT(request, 0);
    // The service answers asynchronously; the provider refused, so the reply carries it.
    const int at = waitMessage(LineMessageKind::Reply, std::uint32_t(request), 3000);
    ASSERT_GE(at, 0);
    EXPECT_EQ(LineResult(messages[std::size_t(at)].param2), ServiceError::OperationUnavail);
}

} // namespace
