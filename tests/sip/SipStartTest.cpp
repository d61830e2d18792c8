// Starting and stopping a SIP line without a peer: a taken port, commands on a line
// that did not start, and a call for a number with nowhere to go.
#include "SipPeer.h"

#include "platform/MessagePump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tollvane::line;
using namespace tollvane::line::sip;
using namespace tollvane::line::sip::test;

namespace {

class NoEvents : public ProviderEvents {
public:
    void callOffered(int, ProviderCallId, const CallInfo &) override {}
    void ring(int, ProviderCallId, int) override {}
    void callState(ProviderCallId, std::uint32_t, std::uint32_t) override {}
    void callInfo(ProviderCallId, const CallInfo &, std::uint32_t) override {}
    void digit(ProviderCallId, char) override {}
    void lineState(int, std::uint32_t) override {}
    void lineCreated(int) override {}
};

TEST(SipStart, ATakenPortIsReportedAndTheLineCannotOpen)
{
    // Hold the port the way another program would.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);

    SipLineConfig config;
    config.address = QStringLiteral("127.0.0.1");
    config.port = ntohs(addr.sin_port);
    config.password = QStringLiteral("never-shown-42");
    config.domain = QStringLiteral("127.0.0.1:5060");
    SipProvider line(config);
    NoEvents events;
    line.start(&events);
    EXPECT_TRUE(line.startError().contains(QString::number(config.port))) << line.startError().toStdString();
    EXPECT_FALSE(line.startError().contains(QStringLiteral("never-shown")));
    EXPECT_EQ(line.openLine(0, MediaMode::AutomatedVoice), ServiceError::ResourceUnavail);
    EXPECT_EQ(line.makeCall(0, QStringLiteral("123"), CallParams{}), ServiceError::ResourceUnavail);
    EXPECT_EQ(line.answer(1), ServiceError::InvalidCallHandle);
    EXPECT_EQ(line.audio(1), nullptr);
    line.stop();
    ::close(fd);
}

TEST(SipStart, ALineWhosePortIsTakenIsShownWithItsPortAndTheOtherLinesWork)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const std::uint16_t taken = ntohs(addr.sin_port);

    std::vector<std::unique_ptr<LineProvider>> providers;
    for (const auto &[name, port] : {std::pair{"Office", taken}, std::pair{"Home", freeUdpPort()}}) {
        SipLineConfig config;
        config.name = QString::fromLatin1(name);
        config.address = QStringLiteral("127.0.0.1");
        config.port = port;
        providers.push_back(std::make_unique<SipProvider>(config));
    }
    TelephonyService service(std::move(providers));
    LineAppHandle app = 0;
    std::uint32_t devices = 0;
    ASSERT_EQ(service.initialize([](const LineMessage &) {}, QStringLiteral("test"), &app, &devices), 0);
    ASSERT_EQ(devices, 2u);
    ASSERT_TRUE(tollvane::waitUntil([&] { return !service.lineConditions().empty(); }, 3000));
    const auto conditions = service.lineConditions();
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0].lineName, QStringLiteral("Office"));
    EXPECT_EQ(conditions[0].condition, LineCondition::Unusable);
    EXPECT_TRUE(conditions[0].detail.contains(QString::number(taken))) << conditions[0].detail.toStdString();
    EXPECT_TRUE(conditions[0].detail.contains(QStringLiteral("in use"), Qt::CaseInsensitive))
        << conditions[0].detail.toStdString();
    std::uint32_t version = 0, ext = 0;
    LineHandle office = 0, home = 0;
    ASSERT_EQ(service.negotiateApiVersion(app, 1, kApiVersion, kApiVersion, &version, &ext), 0);
    EXPECT_EQ(service.open(app, 0, &office, version, ext, 0, Privilege::Owner, MediaMode::AutomatedVoice),
              ServiceError::ResourceUnavail);
    EXPECT_EQ(service.open(app, 1, &home, version, ext, 0, Privilege::Owner, MediaMode::AutomatedVoice), 0);
    service.shutdown(app);
    ::close(fd);
}

TEST(SipStart, CommandsForUnknownCallsAndBadLinesAreRefused)
{
    SipLineConfig config;
    config.address = QStringLiteral("127.0.0.1");
    config.port = freeUdpPort();
    config.domain = QStringLiteral("127.0.0.1:9");
    SipProvider line(config);
    NoEvents events;
    line.start(&events);
    ASSERT_TRUE(line.startError().isEmpty()) << line.startError().toStdString();
    EXPECT_EQ(line.openLine(1, MediaMode::AutomatedVoice), ServiceError::BadDeviceId);
    EXPECT_EQ(line.makeCall(0, QStringLiteral("123"), CallParams{}),
              ServiceError::ResourceUnavail); // not open
    ASSERT_EQ(line.openLine(0, MediaMode::AutomatedVoice), 0);
    EXPECT_EQ(line.makeCall(0, QStringLiteral(",,W"), CallParams{}), ServiceError::InvalidAddress);
    EXPECT_EQ(line.accept(77), ServiceError::InvalidCallHandle);
    EXPECT_EQ(line.drop(77), ServiceError::InvalidCallHandle);
    EXPECT_EQ(line.monitorDigits(77, DigitMode::Dtmf), ServiceError::InvalidCallHandle);
    const std::int64_t call = line.makeCall(0, QStringLiteral("123"), CallParams{});
    ASSERT_GT(call, 0);
    EXPECT_NE(line.audio(ProviderCallId(call)), nullptr);
    // One call at a time, like the line it stands for.
    EXPECT_EQ(line.makeCall(0, QStringLiteral("456"), CallParams{}), ServiceError::ResourceUnavail);
    EXPECT_EQ(line.setBearer(ProviderCallId(call), BearerMode::Data), ServiceError::InvalidBearerMode);
    EXPECT_EQ(line.setBearer(ProviderCallId(call), BearerMode::Passthrough), 0);
    line.release(ProviderCallId(call));
    EXPECT_EQ(line.audio(ProviderCallId(call)), nullptr);
    line.stop(); // with the INVITE to a dead port still outstanding
}

} // namespace
