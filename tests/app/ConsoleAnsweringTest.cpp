// The answering machine on a scripted line: greeting and reply window, the voice
// menu, messages and their names, song mode, and every way back to waiting.
#include "app/ConsoleFixture.h"

#include "fax/engine/TApdReceiveFax.h"
#include "line/port/TApdComPort.h"

#include "platform/Gbk.h"
#include "records/CallLog.h"

#include <QDate>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace tollvane;
using tollvane::testing::busyTone;
using tollvane::testing::ConsoleTest;
using tollvane::testing::seconds;
using tollvane::testing::WorkFolder;
using tollvane::testing::writeLineWave;
namespace sig = tollvane::line::test;

namespace {

class AnsweringTest : public ConsoleTest {};

TEST_F(AnsweringTest, RingShowsIncomingCallEvenWithoutVoice)
{
    // No settings: voice goes on, but the ring report does not depend on it.
    app::Tmainfrm &w = showMain();
    settle();
    w.VoiceEnabled = false;
    const auto call = line().offerCall(0, kVoiceAndData);
    line().ring(call, 1);
    EXPECT_TRUE(waitStatus(QStringLiteral("有来电……")));
}

TEST_F(AnsweringTest, NobodyPressesAnythingGreetingTwiceThenReleasedAndRearmed)
{
    app::Tmainfrm &w = startConsole();
    int greetings = 0;
    const auto notify = w.ApdTapiDevice1->OnTapiWaveNotify;
    w.ApdTapiDevice1->OnTapiWaveNotify = [&](line::TApdTapiDevice *d, line::TWaveMessage m) {
        if (m == line::PlayOpened)
            ++greetings;
        notify(d, m);
    };
    line().setAutoSend(false); // the greeting waits until the test lets it play
    const auto call = callIn();
    ASSERT_TRUE(waitWave(line::wsPlaying));
    EXPECT_EQ(w.status(), QStringLiteral("播放提示语"));
    EXPECT_EQ(w.CallMode, app::cmAnswered);
    EXPECT_TRUE(w.AwaitingMenuKey);
    line().setAutoSend(true);
    line().sendQueued(call);

    ASSERT_TRUE(waitFor([&] { return line().callState(call) == 0 || line().ops().contains("drop"); }));
    ASSERT_TRUE(waitRearmed());
    EXPECT_EQ(greetings, 2);
    EXPECT_EQ(w.GreetingPlays, 0);
    EXPECT_TRUE(w.ApdTapiDevice1->InterruptPlayback);
    EXPECT_TRUE(recordings("*.wav").isEmpty());
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(AnsweringTest, KeyOneDuringGreetingRecordsTheMessageUnderTheCallersNumber)
{
    app::Tmainfrm &w = startConsole();
    // A long greeting, so that "1" arrives while it plays.
    writeLineWave(QStringLiteral("greet.wav"), std::vector<std::int16_t>(8000 * 20, 500));
    line().setAutoSend(false);
    const auto call = callIn(QStringLiteral("5551234"));
    ASSERT_TRUE(waitWave(line::wsPlaying));
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitStatus(QStringLiteral("正在录音……")));
    EXPECT_EQ(w.CallMode, app::cmRecordingMessage);
    EXPECT_EQ(w.ApdTapiDevice1->MaxMessageLength, 3600);
    EXPECT_FALSE(w.ApdTapiDevice1->InterruptPlayback);
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("1"));

    // Three seconds of the caller, then the busy tone after the caller hung up.
    line().pushAudio(call, seconds(3, sig::noise(3000, 7)));
    line().pushAudio(call, seconds(5, busyTone()));
    ASSERT_TRUE(waitRearmed());
    const QStringList messages = recordings(QStringLiteral("P*.wav"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("D5551234.wav"))) << messages[0].toStdString();
    EXPECT_EQ(messages[0].count(QChar(0xFF1A)), 2);
    EXPECT_EQ(QStringLiteral("wavers/") + messages[0], w.RecordingFile);
    // The caller's seconds reached the file (44-byte header with the 18-byte format chunk).
    EXPECT_GE(QFileInfo(w.RecordingFile).size(), 46 + 3 * 16000);
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(AnsweringTest, KeyOneInTheReplyWindowRecordsAtOnceKeepingTheGreetingStatus)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000); // the reply window stays open for this test
    const auto call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    EXPECT_TRUE(w.Timer3->isActive());
    EXPECT_EQ(w.GreetingPlays, 1);
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitWave(line::wsRecording));
    EXPECT_FALSE(w.Timer3->isActive());
    EXPECT_EQ(w.CallMode, app::cmAnswered);
    EXPECT_EQ(w.status(), QStringLiteral("播放提示语"));
}

// A plain file where the recordings' folder should be: no recording can start.
void blockRecordings()
{
    QDir(QStringLiteral("wavers")).removeRecursively();
    QFile blocker(QStringLiteral("wavers"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

TEST_F(AnsweringTest, RecordingThatCannotStartInTheReplyWindowLeavesTheCallUp)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    blockRecordings();
    const auto call = callIn(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return w.Edit2->text() == QStringLiteral("1"); }));
    settle(300);
    // Ignored, as its guarded group says: the call stays up.
    EXPECT_FALSE(line().ops().contains("drop"));
    EXPECT_TRUE(w.ApdTapiDevice1->IsConnected());
    EXPECT_EQ(w.CallMode, app::cmAnswered);
    EXPECT_EQ(w.status(), QStringLiteral("播放提示语"));
    EXPECT_EQ(w.ApdTapiDevice1->WaveState, line::wsIdle);
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(AnsweringTest, RecordingThatCannotStartAfterTheGreetingIsShownAndTheCallStaysUp)
{
    app::Tmainfrm &w = startConsole();
    writeLineWave(QStringLiteral("greet.wav"), std::vector<std::int16_t>(8000 * 20, 500));
    blockRecordings();
    line().setAutoSend(false);
    const auto call = callIn(QStringLiteral("5551234"));
    ASSERT_TRUE(waitWave(line::wsPlaying));
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitStatus(QStringLiteral("正在录音……")));
    settle(300);
    // Unguarded: the error is shown and the rest of the handler skipped.
    EXPECT_EQ(m_lines.errors, QStringList{QStringLiteral("TAPI wave file error")});
    EXPECT_FALSE(line().ops().contains("drop"));
    EXPECT_TRUE(w.ApdTapiDevice1->IsConnected());
    EXPECT_EQ(w.CallMode, app::cmRecordingMessage);
    EXPECT_EQ(w.status(), QStringLiteral("正在录音……"));
}

class SilenceTest : public ConsoleTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(SilenceTest, SilenceEndsTheMessageUnlessFiltered)
{
    const std::int16_t filter = GetParam();
    app::Tmainfrm &w = startConsole();
    w.SilenceFilter = filter;
    w.Timer3->setInterval(5000);
    const auto call = callIn(QStringLiteral("800"));
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitWave(line::wsRecording));
    // The status each step leaves behind, taken right after the handlers that set it.
    QStringList seen;
    const auto silence = w.ApdTapiDevice1->OnTapiWaveSilence;
    w.ApdTapiDevice1->OnTapiWaveSilence = [&](line::TApdTapiDevice *d, bool &stop, bool &hangup) {
        silence(d, stop, hangup);
        seen << w.status();
    };
    const auto notify = w.ApdTapiDevice1->OnTapiWaveNotify;
    w.ApdTapiDevice1->OnTapiWaveNotify = [&](line::TApdTapiDevice *d, line::TWaveMessage m) {
        notify(d, m);
        seen << w.status();
    };
    // In pieces: the call's audio queue holds about ten seconds.
    for (int i = 0; i < 7; ++i) {
        line().pushAudio(call, seconds(2, sig::digitalSilence()));
        settle(20);
    }
    if (filter == 0) {
        ASSERT_TRUE(waitRearmed()) << seen.join('|').toStdString() << " mode " << w.CallMode << " errors "
                                   << m_lines.errors.join('|').toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("静音")));
        EXPECT_TRUE(seen.contains(QStringLiteral("线路已断开……")));
        EXPECT_EQ(recordings(QStringLiteral("P*D800.wav")).size(), 1);
    } else {
        settle(300);
        EXPECT_EQ(w.ApdTapiDevice1->WaveState, line::wsRecording);
        EXPECT_FALSE(seen.contains(QStringLiteral("静音")));
        EXPECT_TRUE(recordings(QStringLiteral("P*.wav")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Filter, SilenceTest, ::testing::Values(std::int16_t(0), std::int16_t(1)));

TEST_F(AnsweringTest, CallerNumberBecomesAPlainNameButTheLogKeepsItAsItCame)
{
    const QString hostile = QStringLiteral("../../etc/x\x01");
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    const auto call = callIn(hostile);
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    EXPECT_EQ(w.CallerNumber, hostile);
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitWave(line::wsRecording));
    line().pushAudio(call, seconds(2, sig::noise(3000, 3)));
    line().pushAudio(call, seconds(5, busyTone()));
    ASSERT_TRUE(waitRearmed());
    const QStringList messages = recordings(QStringLiteral("P*.wav"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("D.._.._etc_x_.wav"))) << messages[0].toStdString();
    EXPECT_TRUE(QDir(QStringLiteral("etc")).entryList(QDir::Files).isEmpty());
    const QByteArray log = WorkFolder::read(records::kIncomingLogFile);
    EXPECT_TRUE(log.contains(gbk::encode(QStringLiteral("-[") + hostile + QStringLiteral("]"))));
}

TEST_F(AnsweringTest, SongModePlaysTheKeysSongAndHashReturnsToWaiting)
{
    app::Tmainfrm &w = startConsole();
    writeLineWave(QStringLiteral("song3.wav"), std::vector<std::int16_t>(8000 * 30, 700));
    ProfileFile(settings::kFileName)
        .writeString(settings::kSong, QStringLiteral("3"), QStringLiteral("song3.wav"));
    w.Timer3->setInterval(5000);
    line().setAutoSend(false);
    const auto call = callIn();
    ASSERT_TRUE(waitWave(line::wsPlaying));
    line().sendDigits(call, QStringLiteral("*"));
    ASSERT_TRUE(waitFor([&] { return !w.InVoiceMenu; }));
    EXPECT_FALSE(w.AwaitingMenuKey);

    line().sendDigits(call, QStringLiteral("3"));
    ASSERT_TRUE(waitWave(line::wsPlaying));
    // A key without a song stops the song and plays nothing, quietly.
    line().sendDigits(call, QStringLiteral("9"));
    ASSERT_TRUE(waitWave(line::wsIdle));
    line().sendDigits(call, QStringLiteral("3"));
    ASSERT_TRUE(waitWave(line::wsPlaying));

    line().sendDigits(call, QStringLiteral("#"));
    ASSERT_TRUE(waitWave(line::wsIdle));
    EXPECT_TRUE(w.InVoiceMenu);
    EXPECT_TRUE(w.ReplyWindowOpen);
    EXPECT_FALSE(w.AwaitingMenuKey);
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("*393#"));
    // The return to waiting waits for the end of the call (inside its own wait, so the
    // caller's hang-up comes from an event): here the caller hangs up.
    int modeBeforeHangUp = -1;
    QTimer::singleShot(150, [&] {
        modeBeforeHangUp = w.CallMode;
        line().hangUp(call);
    });
    ASSERT_TRUE(waitRearmed());
    EXPECT_NE(modeBeforeHangUp, int(app::cmWaiting));
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(AnsweringTest, CallerHangingUpInSongModeReturnsToWaitingAndNextCallerIsOnlyEchoed)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    auto call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("*"));
    ASSERT_TRUE(waitFor([&] { return !w.InVoiceMenu; }));
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed());

    // Song mode outlives the call: the next caller's "1" is only echoed.
    call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ApdTapiDevice1->IsConnected() && w.Edit2->text().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return w.Edit2->text() == QStringLiteral("1"); }));
    settle(100);
    EXPECT_EQ(w.ApdTapiDevice1->WaveState, line::wsIdle);
    EXPECT_FALSE(w.InVoiceMenu);
}

TEST_F(AnsweringTest, CallerHangingUpWithTheMenuClosedReturnsToWaiting)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    const auto call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("7")); // any other key closes the menu
    ASSERT_TRUE(waitFor([&] { return !w.AwaitingMenuKey && w.Edit2->text() == QStringLiteral("7"); }));
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed());
    EXPECT_FALSE(w.Timer3->isActive());
}

TEST_F(AnsweringTest, CallThatStopsRingingBeforeTheAnswerStillRearmsTheLine)
{
    app::Tmainfrm &w = startConsole(3);
    const auto call = line().offerCall(0, kVoiceAndData);
    line().ring(call, 1);
    ASSERT_TRUE(waitStatus(QStringLiteral("有来电……")));
    const int opensBefore = int(line().ops().count(QStringLiteral("openLine")));
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed());
    EXPECT_GT(line().ops().count(QStringLiteral("openLine")), opensBefore);
    EXPECT_TRUE(w.ToolButton1->isEnabled());
    EXPECT_TRUE(w.cmdrec->isEnabled());
}

TEST_F(AnsweringTest, KeyTwoSwitchesTheCallToDataModeAndReceivesIntoOneMonthDayFile)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    const auto call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("2"));
    ASSERT_TRUE(waitFor([&] { return !w.ApdReceiveFax1->FaxFile.isEmpty(); }));
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
    EXPECT_TRUE(w.ApdComPort1->Open());
    EXPECT_EQ(line().lastRequest(line::testing::ScriptedProvider::Op::SetBearer)->value,
              line::BearerMode::Passthrough);
    EXPECT_TRUE(w.ApdReceiveFax1->InProgress());
    EXPECT_TRUE(w.Timer4->isActive());
    EXPECT_FALSE(w.Timer3->isActive());
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("2"));
    const QString name = QDate::currentDate().toString(QStringLiteral("MMdd")) + QStringLiteral("0001.FAX");
    EXPECT_EQ(w.ApdReceiveFax1->FaxFile, QStringLiteral("FAXs/") + name);

    // The port-open handler asks again: the reception neither restarts nor takes a
    // second name.
    settle(20);
    w.ApdReceiveFax1->StartReceive();
    EXPECT_EQ(w.ApdReceiveFax1->FaxFile, QStringLiteral("FAXs/") + name);

    // The caller goes away before a page: the fax fails, nothing is stored, and the
    // line is armed again.
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed(15000));
    EXPECT_FALSE(w.Timer4->isActive());
    EXPECT_FALSE(w.ApdReceiveFax1->InProgress());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("FAXs/") + name));
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(AnsweringTest, KeyTwoOnACallWithoutVoiceMediaShowsPortNotOpenAndStartsNoFaxTimer)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    // A data call: SwitchToDataMode leaves it alone, so no port opens.
    const auto call = line().offerCall(0, line::MediaMode::DataModem);
    settle(10);
    line().ring(call, 1);
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("2"));
    ASSERT_TRUE(waitFor([&] { return !m_lines.errors.isEmpty(); }));
    EXPECT_TRUE(m_lines.errors.join('\n').contains(QStringLiteral("Port not open")))
        << m_lines.errors.join('\n').toStdString();
    EXPECT_FALSE(w.Timer3->isActive());
    EXPECT_FALSE(w.Timer4->isActive());
    // The key is not echoed: the unguarded steps ended the handler.
    EXPECT_TRUE(w.Edit2->text().isEmpty());
}

TEST_F(AnsweringTest, EachPageReceivedGivesTheReceptionItsWholeTimeAgain)
{
    app::Tmainfrm &w = startConsole();
    w.Timer4->setInterval(3000);
    w.Timer4->start();
    QTest::qWait(1000);
    ASSERT_LT(w.Timer4->remainingTime(), 2500);
    w.ApdReceiveFax1FaxPage(1);
    EXPECT_GT(w.Timer4->remainingTime(), 2700);
    // A page does not start a timer that is not running.
    w.Timer4->stop();
    w.ApdReceiveFax1FaxPage(2);
    EXPECT_FALSE(w.Timer4->isActive());
}

// A calling fax machine cannot press a key: its CNG in the reply window acts as "2".
TEST_F(AnsweringTest, CallingToneActsAsKeyTwoButSpeechDoesNot)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(15000);
    const auto call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().pushAudio(call, sig::render(8, sig::speechLike(3)));
    settle(20);
    EXPECT_FALSE(w.ApdComPort1->Open());
    EXPECT_TRUE(w.Edit2->text().isEmpty());

    std::vector<std::int16_t> cng(std::size_t(8000 * 7.5));
    for (std::size_t i = 0; i < cng.size(); ++i) {
        const double t = double(i) / 8000;
        if (std::fmod(t, 3.5) < 0.5)
            cng[i] = std::int16_t(std::lround(6000 * std::sin(2 * M_PI * 1100 * t)));
    }
    line().pushAudio(call, cng);
    ASSERT_TRUE(waitFor([&] { return w.ApdComPort1->Open(); }));
    EXPECT_TRUE(w.Timer4->isActive());
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("2"));
    ASSERT_TRUE(waitFor([&] { return w.ApdReceiveFax1->InProgress(); }));
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed(15000));
}

TEST_F(AnsweringTest, FaxEndsReleaseTheLineAndReturnToWaiting)
{
    // Each of the fax reception's ends, on an answered call.
    struct Case {
        const char *name;
        std::function<void(app::Tmainfrm &)> end;
        QString status;
    };
    const std::vector<Case> cases = {
        {"complete", [](app::Tmainfrm &w) { w.ApdReceiveFax1FaxLog(5); },
         QStringLiteral("传真自动接收完成！")},
        {"finish", [](app::Tmainfrm &w) { w.ApdReceiveFax1FaxFinish(0); }, QString()},
        {"limit", [](app::Tmainfrm &w) { w.Timer4Timer(); }, QString()},
        {"port closed", [](app::Tmainfrm &w) { w.ApdTapiDevice1TapiPortClose(); }, QString()},
    };
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        callIn();
        ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
        w.Timer4->start();
        c.end(w);
        EXPECT_FALSE(w.Timer4->isActive());
        if (!c.status.isEmpty()) {
            EXPECT_EQ(w.status(), c.status);
        }
        ASSERT_TRUE(waitRearmed());
        w.ReplyWindowOpen = false;
    }
    // Other log codes change nothing.
    w.Timer4->start();
    w.ApdReceiveFax1FaxLog(4);
    EXPECT_TRUE(w.Timer4->isActive());
    w.Timer4->stop();
}

TEST_F(AnsweringTest, KeysAreEchoedAndTheDisplayEmptiesWhenTheNextCallConnects)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    auto call = callIn();
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen; }));
    line().sendDigits(call, QStringLiteral("45"));
    ASSERT_TRUE(waitFor([&] { return w.Edit2->text() == QStringLiteral("45"); }));
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed());
    call = callIn();
    ASSERT_TRUE(waitStatus(QStringLiteral("播放提示语")));
    EXPECT_TRUE(w.Edit2->text().isEmpty());
}

} // namespace
