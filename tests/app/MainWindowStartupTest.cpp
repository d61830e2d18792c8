#include "app/AppFixture.h"

#include "line/port/TApdComPort.h"
#include "platform/Gbk.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

using namespace tollvane;
using tollvane::testing::MainWindowTest;
using tollvane::testing::ScriptedLines;
using tollvane::testing::WorkFolder;

namespace {

QStringList groupsOf(const QTreeWidget *tree)
{
    QStringList names;
    if (tree->topLevelItemCount() != 1)
        return {QStringLiteral("roots: %1").arg(tree->topLevelItemCount())};
    const QTreeWidgetItem *root = tree->topLevelItem(0);
    names << root->text(0);
    for (int i = 0; i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    return names;
}

class StartupTest : public MainWindowTest {};

TEST_F(StartupTest, FirstStartWithoutSettingsFile)
{
    app::Tmainfrm &w = createMain();
    for (const char *folder : {"wavers", "FAXs", "FAXs/SENDBOX", "FAXs/SENTBOX"})
        EXPECT_TRUE(QDir(QString::fromLatin1(folder)).exists()) << folder;
    EXPECT_EQ(groupsOf(w.TreeView1), (QStringList{"分组标签", "所有号码"}));
    EXPECT_FALSE(w.TreeView1->topLevelItem(0)->isExpanded());
    EXPECT_EQ(w.ApdTapiDevice1->AnswerOnRing, 6);
    EXPECT_TRUE(w.GreetingFile.isEmpty());
    EXPECT_EQ(w.SilenceFilter, 0);
    EXPECT_FALSE(w.ApdTapiDevice1->EnableVoice());
    EXPECT_FALSE(m_lines.provider->lineOpen(0));

    showMain();
    settle();
    // The one line is taken without asking, voice is on and the line waits for calls.
    EXPECT_EQ(m_lines.selector->shown, 0);
    EXPECT_EQ(w.ApdTapiDevice1->SelectedDevice(), QStringLiteral("Scripted Line 1"));
    EXPECT_TRUE(w.VoiceEnabled);
    EXPECT_TRUE(w.InVoiceMenu);
    EXPECT_EQ(w.GreetingPlays, 0);
    EXPECT_TRUE(w.ApdTapiDevice1->InterruptPlayback);
    EXPECT_TRUE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_TRUE(m_lines.provider->lineOpen(0));
    EXPECT_EQ(w.CallMode, app::cmAnswered);
    EXPECT_TRUE(w.status().isEmpty());
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(StartupTest, TheLinesRegistrationIsShownBesideTheStatusLineWhileTheLineStaysArmed)
{
    app::Tmainfrm &w = createMain();
    showMain();
    settle();
    auto *part = w.findChild<QLabel *>(QStringLiteral("sbLine"));
    ASSERT_NE(part, nullptr);
    // A line that says nothing of its standing (the simulated exchange) shows nothing.
    EXPECT_FALSE(part->isVisible());
    const struct {
        line::LineCondition condition;
        QString detail, shown;
    } cases[] = {
        {line::LineCondition::Registering, {}, QStringLiteral("Scripted Line 1：正在注册……")},
        {line::LineCondition::Refused, QStringLiteral("403 Forbidden"),
         QStringLiteral("Scripted Line 1：注册被拒绝（403 Forbidden）")},
        {line::LineCondition::Unreachable, QStringLiteral("Connection timed out"),
         QStringLiteral("Scripted Line 1：注册服务器无法连接（Connection timed out）")},
        {line::LineCondition::Unusable, QStringLiteral("port 5060 in use"),
         QStringLiteral("Scripted Line 1：线路无法使用（port 5060 in use）")},
        {line::LineCondition::Registered, {}, QStringLiteral("Scripted Line 1：已注册")},
    };
    for (const auto &c : cases) {
        m_lines.provider->setCondition(0, c.condition, c.detail);
        settle();
        EXPECT_EQ(part->text(), c.shown);
        EXPECT_TRUE(part->isVisible());
        // The status line is left to the call console, and the line stays armed.
        EXPECT_TRUE(w.status().isEmpty());
        EXPECT_TRUE(w.ApdTapiDevice1->WaitingForCall);
        EXPECT_TRUE(m_lines.provider->lineOpen(0));
    }
}

TEST_F(StartupTest, ComponentsKeepTheirDesignSettings)
{
    app::Tmainfrm &w = createMain();
    EXPECT_EQ(w.objectName(), QStringLiteral("mainfrm"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tollvane"));
    EXPECT_EQ(w.size(), QSize(828, 537));
    EXPECT_EQ(w.ApdTapiDevice1->RetryWait, 2);
    EXPECT_EQ(w.ApdTapiDevice1->MaxAttempts, 1);
    EXPECT_TRUE(w.ApdTapiDevice1->ShowTapiDevices);
    EXPECT_FALSE(w.ApdTapiDevice1->ShowPorts);
    EXPECT_EQ(w.ApdTapiDevice1->ComPort(), w.ApdComPort1);
    const line::TApdComPort &port = *w.ApdComPort1;
    EXPECT_EQ(port.ComNumber, 3);
    EXPECT_EQ(port.TapiMode, line::tmOn);
    EXPECT_EQ(std::make_pair(port.InSize, port.OutSize), std::make_pair(8192, 8192));
    EXPECT_EQ(port.HWFlowOptions, unsigned(line::hwfUseRTS | line::hwfRequireCTS));
    EXPECT_EQ(std::make_pair(port.BufferFull, port.BufferResume), std::make_pair(7372, 819));
    const struct {
        QTimer *timer;
        int ms;
    } timers[] = {{w.Timer1, 500}, {w.Timer3, 3000}, {w.Timer4, 50000}};
    for (const auto &t : timers) {
        EXPECT_EQ(t.timer->interval(), t.ms);
        EXPECT_FALSE(t.timer->isActive());
    }
    // Waiting for calls runs no timer of the window.
    showMain();
    settle();
    for (const auto &t : timers)
        EXPECT_FALSE(t.timer->isActive());
}

TEST_F(StartupTest, SettleZeroAppliesNoModemKey)
{
    WorkFolder::write(QStringLiteral("phoneset.ini"),
                      "[MODEM]\r\nsettle=0\r\nspass=1\r\nname=Other\r\nvcast=1\r\n"
                      "ringnum=2\r\nwavefile=mine.wav\r\n");
    app::Tmainfrm &w = createMain();
    EXPECT_EQ(w.SilenceFilter, 0);
    EXPECT_TRUE(w.ApdTapiDevice1->SelectedDevice().isEmpty());
    EXPECT_FALSE(w.ApdTapiDevice1->SoundCardMonitor());
    EXPECT_EQ(w.ApdTapiDevice1->AnswerOnRing, 6);
    EXPECT_TRUE(w.GreetingFile.isEmpty());
}

TEST_F(StartupTest, ModemKeysApplyInOrderUpToTheFirstBadValue)
{
    struct Case {
        const char *what;
        QByteArray modem;
        int silenceFilter;
        QString device;
        bool monitor;
        int answerOnRing;
        QString greeting;
        QString error;
    };
    const Case cases[] = {
        {"every key",
         "spass=1\r\nname=Scripted Line 1\r\nvcast=1\r\nringnum=3\r\nwavefile=hello.wav\r\n",
         1,
         "Scripted Line 1",
         true,
         3,
         "hello.wav",
         {}},
        {"only settle: the defaults", "", 0, "aa", false, 0, "ask.wav", {}},
        {"settle must be exactly 1", "", 0, "", false, 6, "", {}},
        {"bad spass: nothing applied", "spass=x\r\nname=N\r\nringnum=2\r\n", 0, "", false, 6, "",
         "'x' is not a valid integer value"},
        {"bad vcast: spass and name applied",
         "spass=1\r\nname=N\r\nvcast=maybe\r\nringnum=2\r\nwavefile=w.wav\r\n", 1, "N", false, 6, "",
         "'maybe' is not a valid boolean value"},
        {"bad ringnum: the greeting is not read", "vcast=TRUE\r\nringnum=two\r\nwavefile=w.wav\r\n", 0, "aa",
         true, 6, "", "'two' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        const QByteArray settle =
            QByteArray(c.what) == "settle must be exactly 1" ? "settle= 1x\r\n" : "settle=1\r\n";
        WorkFolder::write(QStringLiteral("phoneset.ini"), "[MODEM]\r\n" + settle + c.modem);
        m_lines.errors.clear();
        app::Tmainfrm &w = createMain();
        EXPECT_EQ(w.SilenceFilter, c.silenceFilter) << c.what;
        EXPECT_EQ(w.ApdTapiDevice1->SelectedDevice(), c.device) << c.what;
        EXPECT_EQ(w.ApdTapiDevice1->SoundCardMonitor(), c.monitor) << c.what;
        EXPECT_EQ(w.ApdTapiDevice1->AnswerOnRing, c.answerOnRing) << c.what;
        EXPECT_EQ(w.GreetingFile, c.greeting) << c.what;
        EXPECT_EQ(m_lines.errors, c.error.isEmpty() ? QStringList() : QStringList{c.error}) << c.what;
        // The window opens all the same.
        EXPECT_EQ(groupsOf(w.TreeView1).value(1), QStringLiteral("所有号码")) << c.what;
    }
}

TEST_F(StartupTest, DepartSectionWithGapsGivesNumberOfKeysGroups)
{
    struct Case {
        QByteArray depart;
        QStringList tree;
    };
    const Case cases[] = {
        {"[depart]\r\npart0=家人\r\npart5=同事\r\n", {"分组标签", "所有号码", "家人", "我的朋友"}},
        {"[depart]\r\npart0=A\r\npart1=B\r\npart2=C\r\n", {"分组标签", "所有号码", "A", "B", "C"}},
        {"[depart]\r\npart1=B\r\n", {"分组标签", "所有号码", "我的朋友"}},
        {"[MODEM]\r\nsettle=0\r\n", {"分组标签", "所有号码"}},
    };
    for (const Case &c : cases) {
        WorkFolder::write(QStringLiteral("phoneset.ini"), gbk::encode(QString::fromUtf8(c.depart)));
        EXPECT_EQ(groupsOf(createMain().TreeView1), c.tree) << c.depart.constData();
    }
}

TEST_F(StartupTest, SongFileAndDialPrefixReadAtTheMomentOfUse)
{
    app::Tmainfrm &w = createMain();
    EXPECT_EQ(w.songfile(QStringLiteral("3")), QString());
    EXPECT_EQ(w.dialpre(), QString());
    struct Case {
        QByteArray ini;
        QString prefix;
        QString song3;
    };
    const Case cases[] = {
        {"[MODEM]\r\noutpre=1\r\nprenum=0,\r\n[song]\r\n3=/music/a.wav\r\n", "0,", "/music/a.wav"},
        {"[MODEM]\r\noutpre=0\r\nprenum=0,\r\n", "", ""},
        {"[MODEM]\r\noutpre=1\r\n", "", ""},
        {"[MODEM]\r\noutpre=True\r\nprenum=9\r\n[song]\r\n#=x.wav\r\n", "9", ""},
    };
    for (const Case &c : cases) {
        WorkFolder::write(QStringLiteral("phoneset.ini"), c.ini);
        EXPECT_EQ(w.dialpre(), c.prefix) << c.ini.constData();
        EXPECT_EQ(w.songfile(QStringLiteral("3")), c.song3) << c.ini.constData();
    }
}

class NoVoiceStartupTest : public MainWindowTest {
protected:
    NoVoiceStartupTest()
        : MainWindowTest({ScriptedLines::lineNamed(
              QStringLiteral("Data Only"), line::MediaMode::DataModem | line::MediaMode::InteractiveVoice)})
    {
    }
};

TEST_F(NoVoiceStartupTest, LineWithoutVoiceStaysUnarmed)
{
    // The voice check runs when voice is switched on for a chosen line.
    WorkFolder::write(QStringLiteral("phoneset.ini"),
                      "[MODEM]\r\nsettle=1\r\nname=Data Only\r\nringnum=2\r\n");
    app::Tmainfrm &w = showMain();
    settle();
    EXPECT_FALSE(w.VoiceEnabled);
    EXPECT_FALSE(w.ApdTapiDevice1->EnableVoice());
    EXPECT_FALSE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_FALSE(m_lines.provider->lineOpen(0));
    EXPECT_TRUE(w.InVoiceMenu);
    EXPECT_EQ(m_lines.errors, QStringList{QStringLiteral("TAPI device does not support voice extensions")});
}

TEST_F(StartupTest, ClosingCancelsTheLineAndStopsTheReturnToWaiting)
{
    app::Tmainfrm &w = showMain();
    settle();
    ASSERT_TRUE(w.ApdTapiDevice1->WaitingForCall);
    w.Timer1->start();
    w.close();
    settle();
    EXPECT_TRUE(w.ApdTapiDevice1->Cancelled);
    EXPECT_FALSE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_FALSE(static_cast<bool>(w.ApdTapiDevice1->OnTapiFail));
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_FALSE(m_lines.provider->lineOpen(0));
}

TEST_F(StartupTest, UnfinishedRecordingLeftByACrashBecomesAMessage)
{
    // What a recording cut short leaves: the header with its provisional sizes and
    // the samples that reached the disk, under the unfinished name of a process gone.
    QDir().mkpath(QStringLiteral("wavers"));
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    const QByteArray samples(3200, '\x11');
    const QByteArray file = "RIFF" + le32(16000 + 38) + "WAVE" + "fmt " + le32(18) + le16(1) + le16(1) +
                            le32(8000) + le32(16000) + le16(2) + le16(16) + le16(0) + "data" + le32(16000) +
                            samples;
    WorkFolder::write(QStringLiteral("wavers/~rec-999999-1.part.wav"), file);

    createMain();
    // Found beside the start and mended from the event loop soon after.
    EXPECT_TRUE(
        waitUntil([] { return !QFile::exists(QStringLiteral("wavers/~rec-999999-1.part.wav")); }, 5000));
    const QStringList left = QDir(QStringLiteral("wavers")).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left[0].startsWith(QLatin1Char('P')) && left[0].endsWith(QStringLiteral("D.wav")))
        << left[0].toStdString();
    QFile kept(QStringLiteral("wavers/") + left[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith(samples));
}

} // namespace
