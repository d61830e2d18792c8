// Registration against sipp as the registrar: a digest challenge and a short lifetime,
// so the refresh comes within the test; wrong credentials; the binding withdrawn when
// the line stops; a NAT the registrar reveals.
#include "SipPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "line/sip/SipRegistration.h"

using namespace tollvane::line;
using namespace tollvane::line::sip;
using namespace tollvane::line::sip::test;

namespace {

QStringList g_warnings;

void keepWarnings(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_warnings << text;
}

class SipRegister : public SipLineFixture {
protected:
    void TearDown() override
    {
        SipLineFixture::TearDown(); // the un-REGISTER goes out while warnings are still kept
        qInstallMessageHandler(nullptr);
    }
};

TEST_F(SipRegister, DigestChallengeIsAnsweredAndTheRegistrationRefreshed)
{
    const QString password = QStringLiteral("s3cr&t;pa ss");
    Sipp sipp;
    sipp.start(QStringLiteral("uas_register.xml"),
               {QStringLiteral("-key"), QStringLiteral("password"), password});
    g_warnings.clear();
    qInstallMessageHandler(keepWarnings);
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.authUser = QStringLiteral("alice");
    config.password = password;
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(sipp.port());
    config.domain = QStringLiteral("127.0.0.1:%1").arg(sipp.port());
    startLine(config);
    ASSERT_TRUE(waitCondition(LineCondition::Registered)) << sipp.output().toStdString();
    EXPECT_TRUE(provider->registered());
    ASSERT_TRUE(pumpUntil([&] { return provider->stats().registrations >= 2; }, 10000))
        << "no refresh: " << sipp.output().toStdString();
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    for (const QString &w : g_warnings)
        EXPECT_FALSE(w.contains(password)) << w.toStdString();
}

TEST_F(SipRegister, AWrongPasswordIsShownAsRefusedNotRetriedInABurstAndNeverPrinted)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_register.xml"),
               {QStringLiteral("-key"), QStringLiteral("password"), QStringLiteral("right-one")});
    g_warnings.clear();
    qInstallMessageHandler(keepWarnings);
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.password = QStringLiteral("wrong-one-7731");
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(sipp.port());
    config.domain = QStringLiteral("127.0.0.1:%1").arg(sipp.port());
    startLine(config);
    const std::optional<QString> why = waitCondition(LineCondition::Refused);
    ASSERT_TRUE(why) << sipp.output().toStdString();
    EXPECT_TRUE(why->startsWith(QLatin1String("403"))) << why->toStdString();
    EXPECT_FALSE(provider->registered());
    sipp.finish();
    // The line stays open and armed: nothing tells the line device it is out of service.
    for (const LineMessage &m : messages)
        EXPECT_FALSE(m.kind == LineMessageKind::LineDevState && m.param1 == LineDevStateBit::OutOfService);
    // The next attempt waits a minute: no burst meanwhile.
    pumpUntil([] { return false; }, 3000);
    EXPECT_EQ(provider->stats().registerRequests, 2);
    ASSERT_FALSE(g_warnings.isEmpty());
    for (const QString &w : g_warnings)
        EXPECT_FALSE(w.contains(QLatin1String("wrong-one-7731"))) << w.toStdString();
}

TEST(SipRegistrationWaits, GrowFromAMinuteAfterRefusalsAndFromFifteenSecondsAfterSilenceToHalfAnHour)
{
    using std::chrono::seconds;
    const struct {
        int count;
        seconds refused, unreachable;
    } cases[] = {{1, seconds(60), seconds(15)},     {2, seconds(120), seconds(30)},
                 {3, seconds(240), seconds(60)},    {6, seconds(1800), seconds(480)},
                 {9, seconds(1800), seconds(1800)}, {40, seconds(1800), seconds(1800)}};
    for (const auto &c : cases) {
        EXPECT_EQ(SipRegistration::refusedWait(c.count), c.refused) << c.count;
        EXPECT_EQ(SipRegistration::unreachableWait(c.count), c.unreachable) << c.count;
    }
}

// A registrar the test is itself, for what sipp cannot show: the keep-alives between
// requests, and which user each REGISTER was for. It grants 10 minutes, refuses the
// users in `refused` with 403, and keeps everything that arrives.
class TestRegistrar {
public:
    QStringList refused;
    struct Request {
        QString user;
        std::uint16_t fromPort;
    };
    std::vector<Request> registers;
    std::vector<UdpEnd::Datagram> keepAlives;

    std::uint16_t port() const { return m_socket.port(); }
    // Answers what has arrived.
    void serve()
    {
        while (const auto d = m_socket.receive()) {
            if (d->bytes.trimmed().isEmpty()) {
                keepAlives.push_back(*d);
                continue;
            }
            if (d->bytes.startsWith("REGISTER "))
                answer(*d);
        }
    }

private:
    void answer(const UdpEnd::Datagram &d)
    {
        QByteArray reply;
        QString user;
        QByteArray contact;
        for (const QByteArray &line : d.bytes.split('\n')) {
            const QByteArray l = line.trimmed();
            const QByteArray name = l.left(l.indexOf(':')).trimmed().toLower();
            if (name == "via" || name == "from" || name == "call-id" || name == "cseq")
                reply += l + "\r\n";
            else if (name == "to")
                reply += l + (l.contains(";tag=") ? "" : ";tag=registrar") + "\r\n";
            if (name == "from") {
                const qsizetype at = l.indexOf("sip:") + 4;
                user = QString::fromUtf8(l.mid(at, l.indexOf('@', at) - at));
            }
            if (name == "contact" && contact.isEmpty())
                contact = l.mid(l.indexOf('<'), l.indexOf('>') - l.indexOf('<') + 1);
        }
        registers.push_back({user, d.fromPort});
        const bool refuse = refused.contains(user);
        reply = (refuse ? QByteArray("SIP/2.0 403 Forbidden\r\n") : QByteArray("SIP/2.0 200 OK\r\n")) + reply;
        if (!refuse)
            reply += "Contact: " + contact + ";expires=600\r\n";
        reply += "Content-Length: 0\r\n\r\n";
        m_socket.sendTo(d.fromPort, reply);
    }

    UdpEnd m_socket;
};

TEST_F(SipRegister, WhileRegisteredAKeepAliveReachesTheRegistrarBetweenRefreshes)
{
    TestRegistrar registrar;
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(registrar.port());
    startLine(config);
    ASSERT_TRUE(pumpServing(
        registrar, [&] { return waitCondition(LineCondition::Registered, 0).has_value(); }, 10000));
    ASSERT_EQ(registrar.registers.size(), 1u);
    QElapsedTimer since;
    since.start();
    // Every 25 s, where a 10-minute binding would otherwise leave a router's mapping idle.
    ASSERT_TRUE(pumpServing(
        registrar, [&] { return !registrar.keepAlives.empty(); }, 40000));
    EXPECT_GE(since.elapsed(), 20000) << "a keep-alive right after the REGISTER";
    EXPECT_EQ(registrar.keepAlives.front().bytes, QByteArray("\r\n\r\n"));
    EXPECT_EQ(registrar.keepAlives.front().fromPort, registrar.registers.front().fromPort);
    EXPECT_EQ(registrar.registers.size(), 1u) << "a keep-alive is no REGISTER";
}

// telephony.ini edited while the program runs: a refused account is tried again at once
// with the new settings, not after the minute of waiting; a save that changes nothing
// registers nothing anew.
TEST_F(SipRegister, AnEditedTelephonyIniTakesEffectAtOnce)
{
    TestRegistrar registrar;
    registrar.refused << QStringLiteral("alice");
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral("telephony.ini"));
    const auto writeIni = [&](const char *user) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        f.write(QStringLiteral("[office]\nprovider=sip\nregistrar=sip:127.0.0.1:%1\nuser=%2\npassword=pw\n")
                    .arg(registrar.port())
                    .arg(QLatin1String(user))
                    .toUtf8());
    };
    writeIni("alice");
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.password = QStringLiteral("pw");
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(registrar.port());
    config.settingsFile = ini;
    config.section = QStringLiteral("office");
    startLine(config);
    const auto now = [&](LineCondition condition) {
        return pumpServing(
            registrar, [&] { return waitCondition(condition, 0).has_value(); }, 10000);
    };
    ASSERT_TRUE(now(LineCondition::Refused));
    ASSERT_EQ(registrar.registers.size(), 1u);

    writeIni("bob");
    ASSERT_TRUE(now(LineCondition::Registered)) << "the changed account was not tried at once";
    ASSERT_EQ(registrar.registers.size(), 2u);
    EXPECT_EQ(registrar.registers.back().user, QStringLiteral("bob"));

    writeIni("bob");
    pumpServing(
        registrar, [] { return false; }, 1500);
    EXPECT_EQ(registrar.registers.size(), 2u);
}

TEST_F(SipRegister, StoppingTheLineWithdrawsTheBinding)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_register_withdraw.xml"), {});
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(sipp.port());
    startLine(config);
    ASSERT_TRUE(waitCondition(LineCondition::Registered)) << sipp.output().toStdString();
    // The program ends: its providers stop with the service.
    app = 0;
    service.reset();
    EXPECT_EQ(sipp.finish(10000), 0) << sipp.output().toStdString();
}

TEST_F(SipRegister, BehindANatTheAddressTheRegistrarSawIsRegisteredWithAShorterLifetimeAndCallsNameIt)
{
    Sipp sipp;
    sipp.start(QStringLiteral("uas_register_nat.xml"), {});
    Sipp far; // where dialled numbers go; it checks our INVITE's Contact, then is busy
    far.start(QStringLiteral("uas_nat_contact.xml"), {});
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(sipp.port());
    config.domain = QStringLiteral("127.0.0.1:%1").arg(far.port());
    startLine(config);
    ASSERT_TRUE(waitCondition(LineCondition::Registered)) << sipp.output().toStdString();
    EXPECT_EQ(provider->stats().registerRequests, 2);
    // sipp checked the second REGISTER: the seen address for 120 s, the private one withdrawn.
    EXPECT_EQ(sipp.finish(10000), 0) << sipp.output().toStdString();

    CallParams params;
    params.bearerMode = BearerMode::Passthrough;
    const LineResult request = service->makeCall(line, &call, QStringLiteral("555"), 0, &params);
    ASSERT_GT(request, 0);
    ASSERT_TRUE(waitReply(request));
    ASSERT_GE(waitCallState(CallStateBit::Busy), 0) << far.output().toStdString();
    EXPECT_EQ(far.finish(), 0) << far.output().toStdString();
    EXPECT_EQ(service->deallocateCall(call), 0);
}

TEST_F(SipRegister, ARegistrationLapsingDuringACallLeavesTheCallUp)
{
    Sipp registrar;
    registrar.start(QStringLiteral("uas_register_lapse.xml"), {});
    SipLineConfig config;
    config.user = QStringLiteral("alice");
    config.registrar = QStringLiteral("sip:127.0.0.1:%1").arg(registrar.port());
    startLine(config);
    ASSERT_TRUE(waitCondition(LineCondition::Registered)) << registrar.output().toStdString();

    Sipp caller;
    caller.writeAudio(tone(0, 0.2));
    caller.start(QStringLiteral("uac_call.xml"),
                 {QStringLiteral("-key"), QStringLiteral("from_line"),
                  QStringLiteral("From: <sip:55@127.0.0.1>"), QStringLiteral("-key"),
                  QStringLiteral("id_line"), QStringLiteral("X-Test: none"), QStringLiteral("-d"),
                  QStringLiteral("4000"), QStringLiteral("-s"), QStringLiteral("2000"),
                  QStringLiteral("127.0.0.1:%1").arg(ourPort)});
    const int offer = waitCallState(CallStateBit::Offering);
    ASSERT_GE(offer, 0) << caller.output().toStdString();
    call = messages[std::size_t(offer)].device;
    ASSERT_TRUE(waitReply(service->answer(call)));
    ASSERT_GE(waitCallState(CallStateBit::Connected), 0);
    // The refresh is refused while the caller talks; the call goes on to the caller's BYE.
    EXPECT_EQ(registrar.finish(), 0) << registrar.output().toStdString();
    const int end = waitCallState(CallStateBit::Disconnected, 10000);
    ASSERT_GE(end, 0);
    EXPECT_EQ(caller.finish(), 0) << caller.output().toStdString();
    for (std::size_t i = std::size_t(offer); i < std::size_t(end); ++i)
        EXPECT_FALSE(messages[i].kind == LineMessageKind::LineDevState &&
                     messages[i].param1 == LineDevStateBit::OutOfService);
}

} // namespace
