// Outgoing calls and instant recording on a scripted line.
#include "app/ConsoleFixture.h"

#include "platform/Gbk.h"
#include "records/CallLog.h"

#include <QTimer>
#include <QToolButton>

using namespace tollvane;
using tollvane::testing::busyTone;
using tollvane::testing::ConsoleTest;
using tollvane::testing::MessageBoxAnswerer;
using tollvane::testing::ringback;
using tollvane::testing::seconds;
using tollvane::testing::WorkFolder;
using Op = tollvane::line::testing::ScriptedProvider::Op;
namespace sig = tollvane::line::test;

namespace {

class OutgoingTest : public ConsoleTest {
protected:
    app::Tmainfrm &startWithPrefix(const QString &outpre, const QString &prenum)
    {
        app::Tmainfrm &w = startConsole(2);
        ProfileFile ini(settings::kFileName);
        ini.writeString(settings::kModem, settings::kOutPre, outpre);
        ini.writeString(settings::kModem, settings::kPreNum, prenum);
        return w;
    }
    std::optional<line::testing::ScriptedProvider::Request> dialled()
    {
        waitFor([&] { return line().lastRequest(Op::MakeCall).has_value(); }, 3000);
        return line().lastRequest(Op::MakeCall);
    }
    QStringList outgoingLog() const
    {
        return gbk::decode(WorkFolder::read(records::kOutgoingLogFile))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(OutgoingTest, PrefixIsDialledOnlyWhenSwitchedOnAndNeverLogged)
{
    struct Case {
        QString outpre, prenum, dialString;
    };
    for (const Case &c : {Case{"1", "0,", "0,12345"}, Case{"0", "0,", "12345"}, Case{"1", "", "12345"}}) {
        SCOPED_TRACE((c.outpre + " " + c.prenum).toStdString());
        WorkFolder folder;
        app::Tmainfrm &w = startWithPrefix(c.outpre, c.prenum);
        w.Edit1->setText(QStringLiteral("12345"));
        w.ToolButton1Click();
        const auto call = dialled();
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->dialString, c.dialString);
        EXPECT_EQ(w.status(), QStringLiteral("正在拨号……"));
        EXPECT_FALSE(w.ToolButton1->isEnabled());
        EXPECT_FALSE(w.cmdrec->isEnabled());
        ASSERT_EQ(outgoingLog().size(), 1);
        EXPECT_TRUE(outgoingLog()[0].endsWith(QStringLiteral("-[12345]"))) << outgoingLog()[0].toStdString();
        m_main.reset();
    }
}

TEST_F(OutgoingTest, EmptyNumberAsksForOneAndReleasesNothing)
{
    app::Tmainfrm &w = startConsole();
    const QStringList opsBefore = line().ops();
    MessageBoxAnswerer boxes;
    w.ToolButton1Click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("请输入电话号码！")});
    EXPECT_EQ(line().ops(), opsBefore);
    EXPECT_FALSE(w.ApdTapiDevice1->InterruptPlayback);
    EXPECT_TRUE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_TRUE(outgoingLog().isEmpty());
}

TEST_F(OutgoingTest, NoVoiceWarnsAndDialsAnyway)
{
    app::Tmainfrm &w = createMain(); // never shown: voice stays off, the line unarmed
    w.Edit1->setText(QStringLiteral("12345"));
    MessageBoxAnswerer boxes;
    w.ToolButton1Click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("你的MODEM不支持语音！")});
    ASSERT_TRUE(dialled().has_value());
}

TEST_F(OutgoingTest, InstantRecordingDialsAPauseAndLogs99)
{
    app::Tmainfrm &w = startConsole();
    w.cmdrecClick();
    const auto call = dialled();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->dialString, QStringLiteral(","));
    EXPECT_EQ(w.status(), QStringLiteral("正在接入……"));
    EXPECT_EQ(w.CallMode, app::cmDialing);
    ASSERT_EQ(outgoingLog().size(), 1);
    EXPECT_TRUE(outgoingLog()[0].endsWith(QStringLiteral("-[99]")));
}

TEST_F(OutgoingTest, RingbackReportsShowDotsTheAnswerAndGiveUpAtTheFifth)
{
    app::Tmainfrm &w = startConsole();
    struct Case {
        int n;
        int mode;
        QString status; // empty: unchanged
        bool stop;
    };
    const std::vector<Case> cases = {
        {0, app::cmOutgoingConnected, QStringLiteral("监测到回铃音"), false},
        {2, app::cmOutgoingConnected, QStringLiteral("监测到回铃音.."), false},
        {4, app::cmOutgoingConnected, QStringLiteral("监测到回铃音...."), false},
        {5, app::cmOutgoingConnected, QString(), true},
        {7, app::cmOutgoingConnected, QString(), true},
        {-1, app::cmOutgoingConnected, QStringLiteral("对方已摘机，请摘机通话！"), false},
        {-1, app::cmDialing, QString(), false},
        {-2, app::cmOutgoingConnected, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        w.setStatus(QStringLiteral("before"));
        w.CallMode = c.mode;
        int n = c.n;
        bool stop = false, hangup = false;
        w.ApdTapiDevice1TapiWaveRingback(n, stop, hangup);
        EXPECT_EQ(w.status(), c.status.isEmpty() ? QStringLiteral("before") : c.status);
        EXPECT_EQ(stop, c.stop);
        EXPECT_EQ(hangup, c.stop);
        EXPECT_EQ(n, c.n);
    }
    // Without voice nothing at all.
    w.VoiceEnabled = false;
    int n = 9;
    bool stop = false, hangup = false;
    w.ApdTapiDevice1TapiWaveRingback(n, stop, hangup);
    EXPECT_FALSE(stop);
}

TEST_F(OutgoingTest, RecordingOf1024BytesOrLessIsDeletedWhenItCloses)
{
    app::Tmainfrm &w = startConsole();
    QDir().mkpath(QStringLiteral("wavers"));
    for (int size : {0, 1024, 1025, 4000}) {
        SCOPED_TRACE(size);
        const QString name = QStringLiteral("wavers/H%1.wav").arg(size);
        WorkFolder::write(name, QByteArray(size, 'x'));
        w.RecordingFile = name;
        w.CallMode = app::cmOutgoingConnected;
        w.ApdTapiDevice1TapiWaveNotify(line::RecordClosed);
        EXPECT_EQ(QFile::exists(name), size > 1024);
    }
}

TEST_F(OutgoingTest, ConnectedCallIsRecordedUntilTheBusyToneThenTheConsoleWaitsAgain)
{
    app::Tmainfrm &w = startConsole();
    tollvane::testing::writeLineWave(QStringLiteral("静音.wav"), std::vector<std::int16_t>(800, 0));
    w.Edit1->setText(QStringLiteral("12345"));
    w.ToolButton1Click();
    ASSERT_TRUE(waitWave(line::wsRecording));
    EXPECT_EQ(w.CallMode, app::cmOutgoingConnected);
    EXPECT_EQ(w.status(), QStringLiteral("正在录音……"));
    const line::ProviderCallId call = line().calls().back();
    // Ringback twice, the other side talks, then hangs up and the exchange sends busy.
    for (int i = 0; i < 3; ++i) {
        line().pushAudio(call, seconds(5, ringback(1.2)));
        settle(20);
    }
    line().pushAudio(call, seconds(3, sig::speechLike(2)));
    settle(20);
    // The box can be edited during the call; the recording takes its text at the end.
    w.Edit1->setText(QStringLiteral("../x"));
    QStringList seen;
    const auto busy = w.ApdTapiDevice1->OnTapiWaveBusy;
    w.ApdTapiDevice1->OnTapiWaveBusy = [&](line::TApdTapiDevice *d, bool &s, bool &h) {
        busy(d, s, h);
        seen << w.status();
    };
    line().pushAudio(call, seconds(6, busyTone()));
    ASSERT_TRUE(waitRearmed());
    EXPECT_EQ(seen, QStringList{QStringLiteral("忙音或对方已挂机")});
    // Two ringbacks counted (the first burst falls in the first three seconds), then
    // the other side's answer.
    const QStringList history = w.statusHistory();
    EXPECT_TRUE(history.contains(QStringLiteral("监测到回铃音.."))) << history.join('|').toStdString();
    EXPECT_FALSE(history.contains(QStringLiteral("监测到回铃音..."))) << history.join('|').toStdString();
    EXPECT_LT(history.lastIndexOf(QStringLiteral("监测到回铃音..")),
              history.indexOf(QStringLiteral("对方已摘机，请摘机通话！")));
    EXPECT_FALSE(w.BusyDetected);
    // The typed text is made a plain name; the log keeps the number dialled.
    const QStringList files = recordings(QStringLiteral("H*.wav"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("D.._x.wav"))) << files[0].toStdString();
    EXPECT_GT(QFileInfo(QStringLiteral("wavers/") + files[0]).size(), 1024);
    EXPECT_FALSE(QFile::exists(QStringLiteral("x.wav")));
    EXPECT_TRUE(outgoingLog()[0].endsWith(QStringLiteral("-[12345]")));
    EXPECT_TRUE(w.ToolButton1->isEnabled());
    EXPECT_TRUE(w.cmdrec->isEnabled());
}

TEST_F(OutgoingTest, HangUpButtonDuringTheRecordingSavesItAndReturnsToWaiting)
{
    app::Tmainfrm &w = startConsole();
    tollvane::testing::writeLineWave(QStringLiteral("静音.wav"), std::vector<std::int16_t>(800, 0));
    w.Edit1->setText(QStringLiteral("12345"));
    w.ToolButton1Click();
    ASSERT_TRUE(waitWave(line::wsRecording));
    const line::ProviderCallId call = line().calls().back();
    line().pushAudio(call, seconds(3, sig::speechLike(4)));
    settle(50);
    w.ToolButton2Click();
    EXPECT_EQ(w.status(), QStringLiteral("线路已断开……"));
    ASSERT_TRUE(waitRearmed());
    const QStringList files = recordings(QStringLiteral("H*D12345.wav"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_GE(QFileInfo(QStringLiteral("wavers/") + files[0]).size(), 46 + 3 * 16000);
}

TEST_F(OutgoingTest, FarEndThatHangsUpWithoutABusyToneStillEndsTheCallAndTheConsoleWaitsAgain)
{
    // A line that sends no tone after the far end's hang-up (a SIP line's BYE): the
    // disconnection alone ends the call, whether the recording runs or has not begun.
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "silent wave still playing");
        WorkFolder folder;
        app::Tmainfrm &w = startConsole();
        tollvane::testing::writeLineWave(QStringLiteral("静音.wav"),
                                         std::vector<std::int16_t>(recording ? 800 : 8 * 8000, 0));
        w.Edit1->setText(QStringLiteral("12345"));
        w.ToolButton1Click();
        ASSERT_TRUE(waitWave(recording ? line::wsRecording : line::wsPlaying));
        const line::ProviderCallId call = line().calls().back();
        if (recording) {
            line().pushAudio(call, seconds(3, sig::speechLike(4)));
            settle(50);
        }
        line().hangUp(call);
        ASSERT_TRUE(waitRearmed());
        EXPECT_EQ(w.CallMode, app::cmWaiting);
        EXPECT_EQ(w.status(), QStringLiteral("呼叫等待中……"));
        EXPECT_TRUE(w.statusHistory().contains(QStringLiteral("忙音或对方已挂机")));
        EXPECT_TRUE(w.ToolButton1->isEnabled());
        EXPECT_TRUE(w.cmdrec->isEnabled());
        EXPECT_FALSE(w.BusyDetected);
        const QStringList files = recordings(QStringLiteral("H*D12345.wav"));
        if (recording) {
            ASSERT_EQ(files.size(), 1);
            EXPECT_GE(QFileInfo(QStringLiteral("wavers/") + files[0]).size(), 46 + 3 * 16000);
        } else {
            EXPECT_TRUE(files.isEmpty());
        }
        m_main.reset();
    }
}

TEST_F(OutgoingTest, TheReturnToWaitingThatFallsDueWhileTheLineDropsTheCallWaitsForTheDrop)
{
    // The far end hangs up and the return to waiting falls due while the device is still
    // dropping the call, waiting for the network to report it idle (a slow network, or a
    // loaded machine). The return must not wait inside that drop for the drop to end.
    WorkFolder folder;
    app::Tmainfrm &w = startConsole();
    tollvane::testing::writeLineWave(QStringLiteral("静音.wav"), std::vector<std::int16_t>(8 * 8000, 0));
    w.Edit1->setText(QStringLiteral("12345"));
    w.ToolButton1Click();
    ASSERT_TRUE(waitWave(line::wsPlaying));
    const line::ProviderCallId call = line().calls().back();
    line().setAutoStates(false);
    QTimer::singleShot(400, [&] { line().idle(call); });
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed());
    EXPECT_EQ(w.CallMode, app::cmWaiting);
    EXPECT_FALSE(w.ApdTapiDevice1->IsClosing());
    line().setAutoStates(true);
    m_main.reset();
}

} // namespace

namespace {

TEST_F(OutgoingTest, ConversationCutShortByACrashIsKeptAsAConversationWithItsNumber)
{
    app::Tmainfrm &w = startConsole();
    tollvane::testing::writeLineWave(QStringLiteral("静音.wav"), std::vector<std::int16_t>(800, 0));
    w.Edit1->setText(QStringLiteral("12345"));
    w.ToolButton1Click();
    ASSERT_TRUE(waitWave(line::wsRecording));
    const line::ProviderCallId call = line().calls().back();
    line().pushAudio(call, seconds(2, sig::speechLike(5)));
    settle(50);
    // The program goes while the conversation is being recorded: nobody saves it.
    m_main.reset();
    EXPECT_TRUE(recordings(QStringLiteral("P*.wav")).isEmpty());
    const QStringList kept = recordings(QStringLiteral("H*D12345.wav"));
    ASSERT_EQ(kept.size(), 1) << recordings(QStringLiteral("*")).join(',').toStdString();
    EXPECT_GE(QFileInfo(QStringLiteral("wavers/") + kept[0]).size(), 46 + 16000);
}

} // namespace
