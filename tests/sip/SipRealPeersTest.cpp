// The call console on a SIP line registered at kamailio, with baresip as the other
// party: the program as a user with a VoIP account has it. Each test starts the peers
// on free loopback ports and stops them at its end; without kamailio or baresip the
// tests skip.
#include "RealPeers.h"
#include "SipPeer.h"

#include "app/ConsoleFixture.h"
#include "line/service/TelephonyService.h"
#include "line/sip/SipProvider.h"

#include <QLabel>
#include <QToolButton>

using namespace tollvane;
using namespace tollvane::line::sip::test;
using tollvane::testing::ConsoleTest;
using tollvane::testing::WorkFolder;
using tollvane::testing::writeLineWave;
namespace sig = tollvane::line::test;

namespace {

const QString kLine = QStringLiteral("Office SIP");

class RealPeers : public ConsoleTest {
protected:
    void SetUp() override
    {
        if (!haveKamailio() || !haveBaresip())
            GTEST_SKIP() << "kamailio or baresip is not installed: these tests need both "
                            "(apt-get install kamailio baresip)";
        ASSERT_TRUE(kamailio.start()) << kamailio.log().toStdString();
    }

    // Our line at kamailio as "tollvane", in place of the fixture's scripted line.
    void startLine(const QString &password = QString::fromLatin1(kPassword), std::uint32_t expires = 0,
                   const QString &stun = {})
    {
        line::sip::SipLineConfig config;
        config.name = kLine;
        config.user = QStringLiteral("tollvane");
        config.password = password;
        config.registrar = QStringLiteral("sip:") + kamailio.domain();
        config.domain = kamailio.domain();
        config.address = QStringLiteral("127.0.0.1");
        config.port = freeUdpPort();
        config.expires = expires;
        config.stun = stun;
        auto sip = std::make_unique<line::sip::SipProvider>(config);
        provider = sip.get();
        std::vector<std::unique_ptr<line::LineProvider>> providers;
        providers.push_back(std::move(sip));
        line::TelephonyService::install(std::make_unique<line::TelephonyService>(std::move(providers)));
    }

    // The console answering on the first ring with a greeting of 1.5 s.
    app::Tmainfrm &startSipConsole()
    {
        writeLineWave(QStringLiteral("greet.wav"), sig::render(2, sig::cadence(1000, 8000, 1.0, 0.0, 0)));
        writeLineWave(QStringLiteral("静音.wav"), std::vector<std::int16_t>(800, 0));
        writeSettings(1);
        ProfileFile(settings::kFileName).writeString(settings::kModem, settings::kName, kLine);
        app::Tmainfrm &w = showMain();
        settle();
        return w;
    }

    QString lineState() const
    {
        const auto *part = m_main->findChild<QLabel *>(QStringLiteral("sbLine"));
        return part ? part->text() : QString();
    }

    bool waitLineState(const QString &text, std::uint32_t ms = 10000)
    {
        return waitFor([&] { return lineState() == kLine + QStringLiteral("：") + text; }, ms);
    }

    bool waitWaitingAgain(std::uint32_t ms)
    {
        return waitFor(
            [&] {
                return m_main->CallMode == app::cmWaiting &&
                       m_main->status() == QStringLiteral("呼叫等待中……") &&
                       m_main->ApdTapiDevice1->WaitingForCall;
            },
            ms);
    }

    QString speech() const { return QDir(m_folder.path()).filePath(QStringLiteral("speech.wav")); }
    void writeSpeech(double seconds)
    {
        writeLineWave(QStringLiteral("speech.wav"), sig::render(int(seconds), sig::speechLike(3)));
    }

    std::string peers() const
    {
        return (QStringLiteral("\n--- kamailio\n") + kamailio.log().right(3000) +
                (baresip ? QStringLiteral("\n--- baresip\n") + baresip->output().right(3000) : QString()))
            .toStdString();
    }

    Kamailio kamailio;
    std::unique_ptr<Baresip> baresip;
    line::sip::SipProvider *provider = nullptr;
};

TEST_F(RealPeers, ACallerLeavesAMessageWithKeyOneAndTheConsoleWaitsAgain)
{
    startLine();
    app::Tmainfrm &w = startSipConsole();
    ASSERT_TRUE(waitLineState(QStringLiteral("已注册"))) << peers();
    writeSpeech(4);
    baresip = std::make_unique<Baresip>(kamailio, speech());
    ASSERT_TRUE(baresip->start()) << peers();
    ASSERT_TRUE(
        baresip->command(QStringLiteral("dial"), QStringLiteral("sip:tollvane@") + kamailio.domain()));
    ASSERT_TRUE(waitStatus(QStringLiteral("播放提示语"), 20000)) << peers();
    // The caller presses 1 during the greeting (RFC 4733), speaks, and hangs up.
    Delay(500);
    ASSERT_TRUE(baresip->command(QStringLiteral("sndcode"), QStringLiteral("1")));
    ASSERT_TRUE(waitStatus(QStringLiteral("正在录音……"), 5000)) << peers();
    Delay(3000);
    ASSERT_TRUE(baresip->command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitWaitingAgain(15000)) << w.status().toStdString() << peers();
    EXPECT_TRUE(w.Edit2->text().contains(QLatin1Char('1')));
    const QStringList messages = recordings(QStringLiteral("P*.wav"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_GT(QFileInfo(QStringLiteral("wavers/") + messages[0]).size(), 2 * 16000);
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(RealPeers, ADialledCallShowsRingbackIsAnsweredAfterEightSecondsAndEndsWithTheFarEndsBye)
{
    startLine();
    app::Tmainfrm &w = startSipConsole();
    ASSERT_TRUE(waitLineState(QStringLiteral("已注册"))) << peers();
    writeSpeech(10);
    baresip = std::make_unique<Baresip>(kamailio, speech());
    ASSERT_TRUE(baresip->start()) << peers();
    w.Edit1->setText(QStringLiteral("2002"));
    w.ToolButton1Click();
    ASSERT_TRUE(baresip->waitOutput(QStringLiteral("Incoming call"), 20000)) << peers();
    Delay(8000);
    ASSERT_TRUE(baresip->command(QStringLiteral("accept")));
    ASSERT_TRUE(waitStatus(QStringLiteral("对方已摘机，请摘机通话！"), 10000))
        << w.statusHistory().join('|').toStdString() << peers();
    Delay(3000);
    ASSERT_TRUE(baresip->command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitWaitingAgain(15000)) << w.statusHistory().join('|').toStdString() << peers();
    const QStringList history = w.statusHistory();
    EXPECT_TRUE(history.contains(QStringLiteral("监测到回铃音."))) << history.join('|').toStdString();
    EXPECT_LT(history.lastIndexOf(QStringLiteral("监测到回铃音.")),
              history.indexOf(QStringLiteral("对方已摘机，请摘机通话！")));
    // The conversation holds the ringback and the far end's speech: well over 8 s.
    const QStringList calls = recordings(QStringLiteral("H*D2002.wav"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_GT(QFileInfo(QStringLiteral("wavers/") + calls[0]).size(), 9 * 16000);
}

TEST_F(RealPeers, WithAStunServerADialledCallOffersTheAddressItSees)
{
    startLine(QString::fromLatin1(kPassword), 0, kamailio.domain());
    app::Tmainfrm &w = startSipConsole();
    ASSERT_TRUE(waitLineState(QStringLiteral("已注册"))) << peers();
    writeSpeech(2);
    baresip = std::make_unique<Baresip>(kamailio, speech());
    ASSERT_TRUE(baresip->start()) << peers();
    w.Edit1->setText(QStringLiteral("2002"));
    w.ToolButton1Click();
    ASSERT_TRUE(baresip->waitOutput(QStringLiteral("Incoming call"), 20000)) << peers();
    EXPECT_EQ(provider->stats().stunAnswers, 1);
    w.ToolButton2Click();
    EXPECT_TRUE(baresip->waitOutput(QStringLiteral("session closed"), 5000)) << peers();
}

TEST_F(RealPeers, ACallNobodyAnswersIsGivenUpAfterTheFifthRingback)
{
    startLine();
    app::Tmainfrm &w = startSipConsole();
    ASSERT_TRUE(waitLineState(QStringLiteral("已注册"))) << peers();
    writeSpeech(1);
    baresip = std::make_unique<Baresip>(kamailio, speech());
    ASSERT_TRUE(baresip->start()) << peers();
    w.Edit1->setText(QStringLiteral("2002"));
    w.ToolButton1Click();
    ASSERT_TRUE(baresip->waitOutput(QStringLiteral("Incoming call"), 20000)) << peers();
    // Bursts every 5 s; the fifth counted one ends the call (CANCEL), long before the
    // registrar would give up.
    ASSERT_TRUE(waitFor([&] { return w.ApdTapiDevice1->CallState() == 0; }, 40000))
        << w.statusHistory().join('|').toStdString() << peers();
    EXPECT_TRUE(baresip->waitOutput(QStringLiteral("session closed"), 5000)) << peers();
    EXPECT_TRUE(w.statusHistory().contains(QStringLiteral("监测到回铃音....")))
        << w.statusHistory().join('|').toStdString();
    EXPECT_EQ(w.status(), QStringLiteral("录音中……"));
}

TEST_F(RealPeers, AWrongPasswordIsShownAndNotRetriedInABurst)
{
    startLine(QStringLiteral("not-the-password"));
    app::Tmainfrm &w = startSipConsole();
    ASSERT_TRUE(waitFor([&] { return lineState().startsWith(kLine + QStringLiteral("：注册被拒绝（401")); }))
        << lineState().toStdString() << peers();
    Delay(4000);
    // The first REGISTER and the one with the wrong digest; nothing more for a minute.
    EXPECT_EQ(kamailio.challenges(), 2) << peers();
    EXPECT_EQ(provider->stats().registerRequests, 2);
    // The console waits for calls as ever, the line armed.
    EXPECT_TRUE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(RealPeers, ARegistrarThatRestartsIsRegisteredWithAgainAndCallsStillArrive)
{
    // Down while the line starts: the REGISTER goes on being sent until it is back.
    kamailio.stop();
    startLine(QString::fromLatin1(kPassword), 4);
    startSipConsole();
    ASSERT_TRUE(waitLineState(QStringLiteral("正在注册……"), 3000)) << lineState().toStdString();
    Delay(1500);
    ASSERT_TRUE(kamailio.start()) << peers();
    ASSERT_TRUE(waitLineState(QStringLiteral("已注册"), 15000)) << lineState().toStdString() << peers();
    // Restarted while we are registered, it has forgotten us and its nonces: the next
    // refresh is challenged and answered at once.
    const int before = provider->stats().registrations;
    kamailio.stop();
    ASSERT_TRUE(kamailio.start()) << peers();
    ASSERT_TRUE(waitFor([&] { return provider->stats().registrations > before; }, 10000)) << peers();
    EXPECT_TRUE(waitLineState(QStringLiteral("已注册"), 1000));
    writeSpeech(2);
    baresip = std::make_unique<Baresip>(kamailio, speech());
    ASSERT_TRUE(baresip->start()) << peers();
    ASSERT_TRUE(
        baresip->command(QStringLiteral("dial"), QStringLiteral("sip:tollvane@") + kamailio.domain()));
    EXPECT_TRUE(waitStatus(QStringLiteral("播放提示语"), 10000)) << peers();
}

} // namespace
