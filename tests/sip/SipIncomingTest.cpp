// sipp calls our SIP line: offering, rings, caller ID, answer, the caller's audio and
// keys, and its BYE; then broken messages that must leave the line working.
#include "SipPeer.h"

#include "line/sip/SipDsp.h"
#include "platform/Tick.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

using namespace tollvane::line;
using namespace tollvane::line::sip;
using namespace tollvane::line::sip::test;

namespace {

class SipIncoming : public SipLineFixture {
protected:
    // Waits for the offered call and keeps its handle.
    bool offered(int timeoutMs = 10000)
    {
        const int at = waitCallState(CallStateBit::Offering, timeoutMs);
        if (at < 0)
            return false;
        call = messages[std::size_t(at)].device;
        return true;
    }

    QStringList callArgs(const QString &fromLine, const QString &idLine, int holdMs)
    {
        return {QStringLiteral("-key"),
                QStringLiteral("from_line"),
                fromLine,
                QStringLiteral("-key"),
                QStringLiteral("id_line"),
                idLine,
                QStringLiteral("-d"),
                QString::number(holdMs),
                QStringLiteral("-s"),
                QStringLiteral("2000"),
                QStringLiteral("127.0.0.1:%1").arg(ourPort)};
    }
};

TEST_F(SipIncoming, AnsweredCallCarriesTheCallersAudioAndInBandKeysThenEndsWithBye)
{
    startLine({});
    Sipp sipp;
    // What the caller says: a 1 kHz tone, then the keys 1 and # in band.
    std::vector<std::int16_t> said = tone(1000, 0.8);
    append(said, tone(0, 0.3));
    append(said, dtmf('1', 0.12));
    append(said, tone(0, 0.2));
    append(said, dtmf('#', 0.12));
    append(said, tone(0, 0.5));
    sipp.writeAudio(said);
    sipp.start(QStringLiteral("uac_call.xml"),
               callArgs(QStringLiteral("From: \"Alice Wong\" <sip:5551234@127.0.0.1>"),
                        QStringLiteral("X-Test: none"), 3500));

    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    CallInfo info;
    ASSERT_EQ(service->getCallInfo(call, &info), 0);
    EXPECT_TRUE(info.mediaMode & MediaMode::AutomatedVoice);
    EXPECT_TRUE(info.mediaMode & MediaMode::DataModem);
    EXPECT_EQ(info.callerIdNumber, QStringLiteral("5551234"));
    EXPECT_EQ(info.callerIdName, QStringLiteral("Alice Wong"));
    EXPECT_EQ(info.callerIdFlags, CallerIdFlag::Address | CallerIdFlag::Name);
    EXPECT_GE(waitMessage(LineMessageKind::CallInfo, CallInfoStateBit::CallerId), 0);
    // The first ring is reported at once, while 180 Ringing goes out.
    ASSERT_GE(waitMessage(LineMessageKind::LineDevState, LineDevStateBit::Ringing, 3000), 0);

    const LineResult accepted = service->accept(call);
    ASSERT_GT(accepted, 0);
    ASSERT_TRUE(waitReply(accepted));
    const LineResult answered = service->answer(call);
    ASSERT_GT(answered, 0);
    ASSERT_TRUE(waitReply(answered));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    ASSERT_EQ(service->monitorDigits(call, DigitMode::Dtmf), 0);

    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 15000), 0) << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();

    // The caller's tone arrived as it was sent: find the 1 kHz stretch in the recording.
    bool heardTone = false;
    for (std::size_t at = 0; at + 1600 <= recorded.size(); at += 160)
        if (toneShare(recorded.data() + at, 1600, 1000) > 0.8)
            heardTone = true;
    EXPECT_TRUE(heardTone) << recorded.size() << " samples recorded";
    EXPECT_EQ(digits(), (std::vector<char>{'1', '#'}));
    const SipStats stats = provider->stats();
    ASSERT_EQ(stats.invites, 1);
    std::printf(
        "INVITE received -> 180 sent: %.3f ms; RTP sent: %llu packets, mean interval %.3f ms, max %.3f ms; "
        "provider thread CPU %.1f ms over %.1f s of call\n",
        stats.ringingMsMax, static_cast<unsigned long long>(stats.media.packets),
        stats.media.packets > 1 ? stats.media.intervalSumMs / double(stats.media.packets - 1) : 0.0,
        stats.media.intervalMaxMs, double(stats.media.cpuNs) / 1e6, stats.media.seconds);
    const std::int64_t dropped = service->drop(call);
    if (dropped > 0)
        waitReply(LineResult(dropped));
    EXPECT_EQ(service->deallocateCall(call), 0);
}

TEST_F(SipIncoming, RingsAreReportedLikeALineFirstAtOnceThenEveryFiveSeconds)
{
    startLine({});
    Sipp sipp;
    sipp.writeAudio(tone(0, 0.2));
    sipp.start(QStringLiteral("uac_call.xml"),
               callArgs(QStringLiteral("From: <sip:100@127.0.0.1>"), QStringLiteral("X-Test: none"), 300));
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    const int first = waitMessage(LineMessageKind::LineDevState, LineDevStateBit::Ringing, 3000);
    ASSERT_GE(first, 0);
    QElapsedTimer clock;
    clock.start();
    const int second =
        waitMessage(LineMessageKind::LineDevState, LineDevStateBit::Ringing, 8000, std::size_t(first) + 1);
    ASSERT_GE(second, 0);
    const qint64 gap = clock.elapsed();
    EXPECT_GT(gap, 4000);
    EXPECT_LT(gap, 7000);
    EXPECT_EQ(messages[std::size_t(first)].param3, 1u);
    EXPECT_EQ(messages[std::size_t(second)].param3, 2u);
    const LineResult answered = service->answer(call);
    ASSERT_TRUE(waitReply(answered));
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 10000), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

struct CallerIdCase {
    const char *label;
    const char *fromLine;
    const char *idLine;
    const char *number;
    const char *name;
    std::uint32_t flags;
};

class SipCallerId : public SipIncoming, public ::testing::WithParamInterface<CallerIdCase> {};

TEST_P(SipCallerId, IsTakenFromTheHeaders)
{
    const CallerIdCase &c = GetParam();
    startLine({});
    Sipp sipp;
    sipp.writeAudio(tone(0, 0.2));
    sipp.start(QStringLiteral("uac_call.xml"),
               callArgs(QString::fromUtf8(c.fromLine), QString::fromUtf8(c.idLine), 200));
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    CallInfo info;
    ASSERT_EQ(service->getCallInfo(call, &info), 0);
    EXPECT_EQ(info.callerIdNumber, QString::fromUtf8(c.number));
    EXPECT_EQ(info.callerIdName, QString::fromUtf8(c.name));
    EXPECT_EQ(info.callerIdFlags, c.flags);
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 10000), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Headers, SipCallerId,
    ::testing::Values(CallerIdCase{"pai_over_from", "From: \"Front Desk\" <sip:200@127.0.0.1>",
                                   "P-Asserted-Identity: \"Zhang Wei\" <sip:+8613800138000@carrier.example>",
                                   "+8613800138000", "Zhang Wei", CallerIdFlag::Address | CallerIdFlag::Name},
                      CallerIdCase{"pai_number_only", "From: <sip:anonymous@anonymous.invalid>",
                                   "P-Asserted-Identity: <sip:02150001234@carrier.example>", "02150001234",
                                   "", CallerIdFlag::Address},
                      CallerIdCase{"anonymous_from", "From: \"Anonymous\" <sip:anonymous@anonymous.invalid>",
                                   "X-Test: none", "", "", CallerIdFlag::Blocked},
                      CallerIdCase{"privacy_id", "From: \"Li\" <sip:300@127.0.0.1>", "Privacy: id", "", "",
                                   CallerIdFlag::Blocked},
                      CallerIdCase{"chinese_name",
                                   "From: \"\xe7\x8e\x8b\xe8\x8a\xb3\" <sip:13912345678@127.0.0.1>",
                                   "X-Test: none", "13912345678", "\xe7\x8e\x8b\xe8\x8a\xb3",
                                   CallerIdFlag::Address | CallerIdFlag::Name}),
    [](const ::testing::TestParamInfo<CallerIdCase> &info) { return std::string(info.param.label); });

TEST_F(SipIncoming, Rfc4733KeysOfTheCallerAreReported)
{
    if (!isRoot())
        GTEST_SKIP() << "sipp plays RFC 4733 captures through a raw socket, which needs root";
    startLine({});
    Sipp sipp;
    sipp.start(QStringLiteral("uac_rfc4733.xml"),
               {QStringLiteral("-s"), QStringLiteral("2000"), QStringLiteral("127.0.0.1:%1").arg(ourPort)});
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0);
    ASSERT_EQ(service->monitorDigits(call, DigitMode::Dtmf), 0);
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 15000), 0) << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    EXPECT_EQ(digits(), (std::vector<char>{'1', '#'}));
}

TEST_F(SipIncoming, InviteWithoutSdpGetsOurOfferAndInfoKeysAreReported)
{
    startLine({});
    Sipp sipp;
    sipp.start(QStringLiteral("uac_late_offer_info.xml"),
               {QStringLiteral("-s"), QStringLiteral("2000"), QStringLiteral("127.0.0.1:%1").arg(ourPort)});
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    ASSERT_TRUE(waitReply(service->answer(call)));
    // Connected once the ACK brought the caller's answer (PCMA only).
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    ASSERT_EQ(service->monitorDigits(call, DigitMode::Dtmf), 0);
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 10000), 0) << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    EXPECT_EQ(digits(), (std::vector<char>{'7'}));
}

TEST_F(SipIncoming, BrokenMessagesAreRefusedAndTheNextCallStillWorks)
{
    startLine({});
    Sipp sipp;
    sipp.start(QStringLiteral("uac_malformed.xml"),
               {QStringLiteral("-s"), QStringLiteral("2000"), QStringLiteral("127.0.0.1:%1").arg(ourPort)});
    ASSERT_TRUE(offered(20000)) << sipp.output().toStdString();
    CallInfo info;
    ASSERT_EQ(service->getCallInfo(call, &info), 0);
    // The unreadable P-Asserted-Identity is passed over for From.
    EXPECT_EQ(info.callerIdNumber, QStringLiteral("6001"));
    EXPECT_EQ(info.callerIdName, QStringLiteral("Good \"Caller\""));
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0);
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 10000), 0);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    // Only the good call reached the application.
    int offers = 0;
    for (const LineMessage &m : messages)
        offers += m.kind == LineMessageKind::CallState && m.param1 == CallStateBit::Offering;
    EXPECT_EQ(offers, 1);
}

TEST_F(SipIncoming, StaticPayloadTypesWithoutRtpmapAreTakenByTheirNumber)
{
    startLine({});
    Sipp sipp;
    sipp.start(QStringLiteral("uac_static_payloads.xml"),
               {QStringLiteral("-d"), QStringLiteral("1000"), QStringLiteral("-s"), QStringLiteral("2000"),
                QStringLiteral("127.0.0.1:%1").arg(ourPort)});
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 10000), 0) << sipp.output().toStdString();
    // sipp checked that our answer names PCMU, payload type 0.
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
}

std::atomic<int> g_warnings{0};

void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtWarningMsg)
        ++g_warnings;
}

// Sends `count` datagrams to 127.0.0.1:`port`: every third one an RTP packet of the
// call's own payload type (from a stranger), the others bytes that are no RTP at all.
void spray(std::uint16_t port, int count)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    std::uint8_t packet[172] = {};
    for (int i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < sizeof packet; ++b)
            packet[b] = std::uint8_t(i * 31 + b * 7);
        if (i % 3 == 0) {
            packet[0] = 0x80; // version 2
            packet[1] = 0;    // PCMU
        }
        ::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    ::close(fd);
}

TEST_F(SipIncoming, JunkSprayedAtTheCallsRtpPortIsDroppedQuietlyAndTheCallerIsStillHeard)
{
    SipLineConfig config;
    const std::uint16_t rtp = freeUdpPort(10);
    // A few ports, in case another program holds one of them; the spray covers them all.
    config.rtpMin = rtp;
    config.rtpMax = std::uint16_t(rtp + 9);
    startLine(config);
    Sipp sipp;
    std::vector<std::int16_t> said = tone(0, 1.0);
    append(said, tone(1000, 2.5));
    sipp.writeAudio(said);
    sipp.start(QStringLiteral("uac_call.xml"),
               callArgs(QStringLiteral("From: <sip:100@127.0.0.1>"), QStringLiteral("X-Test: none"), 4000));
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    g_warnings = 0;
    const QtMessageHandler before = qInstallMessageHandler(countWarnings);
    for (int burst = 0; burst < 10; ++burst) {
        for (std::uint16_t port = rtp; port <= rtp + 9; port += 2) {
            spray(port, 600);
            spray(std::uint16_t(port + 1), 60); // RTCP beside it
        }
        pumpUntil([] { return false; }, 100);
    }
    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 15000), 0) << sipp.output().toStdString();
    qInstallMessageHandler(before);
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    EXPECT_LE(g_warnings.load(), 25) << "33,000 junk packets, a few lines of log";
    bool heardTone = false;
    for (std::size_t at = 0; at + 1600 <= recorded.size(); at += 160)
        if (toneShare(recorded.data() + at, 1600, 1000) > 0.8)
            heardTone = true;
    EXPECT_TRUE(heardTone) << recorded.size() << " samples recorded";
    const std::int64_t dropped = service->drop(call);
    if (dropped > 0)
        waitReply(LineResult(dropped));
    EXPECT_EQ(service->deallocateCall(call), 0);
}

// A caller behind a NAT: its SDP names one address, its RTP comes from another. The line
// takes the other once it has sent a few packets in sequence, and sends the call's audio
// there from then on (symmetric RTP), not to the address nobody answers from.
TEST_F(SipIncoming, RtpFromAnotherAddressThanTheSdpsIsTakenAndAnsweredThere)
{
    SipLineConfig config;
    const std::uint16_t rtp = freeUdpPort();
    config.rtpMin = rtp; // one even port and its RTCP neighbour: the call's RTP port is known
    config.rtpMax = std::uint16_t(rtp + 1);
    startLine(config);
    UdpEnd sdpAddress(freeUdpPort()); // what the SDP names
    UdpEnd natAddress(freeUdpPort()); // where the caller's packets really come from
    ASSERT_TRUE(sdpAddress.port() && natAddress.port());
    Sipp sipp;
    QStringList args =
        callArgs(QStringLiteral("From: <sip:100@127.0.0.1>"), QStringLiteral("X-Test: none"), 6000);
    args << QStringLiteral("-key") << QStringLiteral("sdp_port") << QString::number(sdpAddress.port());
    sipp.start(QStringLiteral("uac_call_nat.xml"), args);
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    feed(tone(600, 5.0)); // what the program says into the call

    // The caller's 1 kHz tone in PCMU, one packet every 20 ms, and what comes back.
    const std::vector<std::int16_t> said = tone(1000, 6.0);
    QElapsedTimer clock;
    clock.start();
    std::uint16_t seq = 4000;
    std::size_t sentFrames = 0;
    int toSdp = 0, toNat = 0, toNatBeforeCount = 0;
    std::vector<std::int16_t> heardBehindNat;
    bool natFromOtherPort = false, natOtherType = false;
    const auto exchange = [&] {
        while (sentFrames * 20 <= std::size_t(clock.elapsed()) && (sentFrames + 1) * 160 <= said.size()) {
            QByteArray packet(12 + 160, '\0');
            packet[0] = char(0x80);
            packet[1] = 0; // PCMU
            packet[2] = char(seq >> 8);
            packet[3] = char(seq & 0xff);
            const std::uint32_t stamp = std::uint32_t(sentFrames * 160);
            for (int b = 0; b < 4; ++b)
                packet[4 + b] = char(stamp >> (24 - 8 * b));
            packet[8] = 0x12; // SSRC
            g711Encode(kPayloadPcmu, said.data() + sentFrames * 160, 160,
                       reinterpret_cast<std::uint8_t *>(packet.data()) + 12);
            natAddress.sendTo(rtp, packet);
            ++seq;
            ++sentFrames;
        }
        while (sdpAddress.receive())
            ++toSdp;
        while (const auto d = natAddress.receive()) {
            ++toNat;
            natFromOtherPort |= d->fromPort != rtp;
            if (d->bytes.size() < 12 + 160 || (quint8(d->bytes[1]) & 0x7f) != kPayloadPcmu) {
                natOtherType = true;
                continue;
            }
            std::int16_t samples[160];
            g711Decode(kPayloadPcmu, reinterpret_cast<const std::uint8_t *>(d->bytes.constData()) + 12, 160,
                       samples);
            heardBehindNat.insert(heardBehindNat.end(), samples, samples + 160);
        }
    };
    ASSERT_TRUE(pumpUntil(
        [&] {
            exchange();
            return toNat >= 50;
        },
        10000))
        << "nothing came back to the address the caller spoke from; " << toSdp << " packets to the SDP's";
    // Once taken, the caller's address is the one the audio goes to.
    const int toSdpWhenTaken = toSdp;
    toNatBeforeCount = toNat;
    pumpUntil(
        [&] {
            exchange();
            return false;
        },
        1000);
    EXPECT_LE(toSdp - toSdpWhenTaken, 2) << "still sending to the SDP's address";
    EXPECT_GE(toNat - toNatBeforeCount, 25);
    EXPECT_FALSE(natFromOtherPort);
    EXPECT_FALSE(natOtherType);
    bool heardProgram = false;
    for (std::size_t at = 0; at + 1600 <= heardBehindNat.size(); at += 160)
        heardProgram |= toneShare(heardBehindNat.data() + at, 1600, 600) > 0.8;
    EXPECT_TRUE(heardProgram) << heardBehindNat.size() << " samples came back";
    bool heardCaller = false;
    for (std::size_t at = 0; at + 1600 <= recorded.size(); at += 160)
        heardCaller |= toneShare(recorded.data() + at, 1600, 1000) > 0.8;
    EXPECT_TRUE(heardCaller) << recorded.size() << " samples recorded";

    ASSERT_GE(waitCallState(CallStateBit::Disconnected, 15000), 0) << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    const std::int64_t dropped = service->drop(call);
    if (dropped > 0)
        waitReply(LineResult(dropped));
    EXPECT_EQ(service->deallocateCall(call), 0);
}

// A STUN server the test is itself: answers every binding request with the address it
// came from, and keeps when each arrived and from which port.
class TestStunServer {
public:
    struct Request {
        qint64 atMs;
        std::uint16_t fromPort;
    };
    std::vector<Request> requests;

    std::uint16_t port() const { return m_socket.port(); }
    void serve()
    {
        while (const auto d = m_socket.receive()) {
            const QByteArray &in = d->bytes;
            // A binding request: type 0x0001, the magic cookie, a 12-byte transaction id.
            if (in.size() < 20 || in[0] != 0 || in[1] != 1 ||
                in.mid(4, 4) != QByteArray("\x21\x12\xA4\x42", 4))
                continue;
            requests.push_back({m_clock.elapsed(), d->fromPort});
            QByteArray out("\x01\x01\x00\x0c", 4); // success, 12 bytes of attributes
            out += in.mid(4, 16);                  // cookie and transaction id
            // XOR-MAPPED-ADDRESS: IPv4, the port and 127.0.0.1 xor'ed with the cookie.
            const std::uint16_t port = d->fromPort ^ 0x2112;
            out += QByteArray("\x00\x20\x00\x08\x00\x01", 6);
            out += char(port >> 8);
            out += char(port & 0xff);
            const std::uint32_t address = 0x7f000001u ^ 0x2112A442u;
            for (int b = 0; b < 4; ++b)
                out += char(address >> (24 - 8 * b));
            m_socket.sendTo(d->fromPort, out);
        }
    }

private:
    UdpEnd m_socket{freeUdpPort()};
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

// Behind a NAT the router forgets an idle mapping: the call's RTP socket asks the STUN
// server again while the call lasts (every 15 s), and only the first answer changes what
// the call offers.
TEST_F(SipIncoming, WithAStunServerTheCallsMediaMappingIsKeptAliveWhileTheCallLasts)
{
    TestStunServer stun;
    SipLineConfig config;
    config.stun = QStringLiteral("127.0.0.1:%1").arg(stun.port());
    startLine(config);
    Sipp sipp;
    sipp.writeAudio(tone(0, 0.2));
    sipp.start(QStringLiteral("uac_call.xml"),
               callArgs(QStringLiteral("From: <sip:100@127.0.0.1>"), QStringLiteral("X-Test: none"), 20000));
    ASSERT_TRUE(offered()) << sipp.output().toStdString();
    ASSERT_TRUE(pumpServing(
        stun, [&] { return !stun.requests.empty(); }, 5000))
        << "no STUN request for the call";
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0) << sipp.output().toStdString();
    ASSERT_TRUE(pumpServing(
        stun, [&] { return stun.requests.size() >= 2; }, 25000))
        << stun.requests.size() << " STUN requests during the call";
    EXPECT_GE(stun.requests[1].atMs - stun.requests[0].atMs, 12000) << "asked again too soon";
    EXPECT_EQ(stun.requests[1].fromPort, stun.requests[0].fromPort) << "not from the call's RTP socket";
    EXPECT_EQ(provider->stats().stunAnswers, 1);
    ASSERT_TRUE(pumpServing(
        stun, [&] { return waitCallState(CallStateBit::Disconnected, 0) >= 0; }, 15000))
        << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    const std::int64_t dropped = service->drop(call);
    if (dropped > 0)
        waitReply(LineResult(dropped));
    EXPECT_EQ(service->deallocateCall(call), 0);
}

// Requests the line answers by itself, without a call reaching the application: an
// offer it cannot take (488 with a Warning saying why) and a PBX's OPTIONS probe (200
// with what it allows, accepts and the codecs). sipp checks the answers.
class SipAnswersAlone : public SipIncoming, public ::testing::WithParamInterface<const char *> {};

TEST_P(SipAnswersAlone, WithoutTroublingTheApplication)
{
    startLine({});
    Sipp sipp;
    sipp.start(QString::fromLatin1(GetParam()),
               {QStringLiteral("-s"), QStringLiteral("2000"), QStringLiteral("127.0.0.1:%1").arg(ourPort)});
    EXPECT_EQ(sipp.finish(10000), 0) << sipp.output().toStdString();
    for (const LineMessage &m : messages)
        EXPECT_FALSE(m.kind == LineMessageKind::CallState && m.param1 == CallStateBit::Offering);
}

INSTANTIATE_TEST_SUITE_P(Requests, SipAnswersAlone, ::testing::Values("uac_no_codec.xml", "uac_options.xml"));

} // namespace
