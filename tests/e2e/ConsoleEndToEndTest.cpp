// The call console end to end: the real program on the simulated exchange, callers and
// called numbers played by tollvane-phone, all in real time.
#include "e2e/ConsoleProgram.h"

#include "contacts/ContactRecord.h"

#include <QProcess>

using namespace tollvane;
using tollvane::e2e::Phone;
using tollvane::e2e::Program;

namespace {

QString join(const QStringList &l)
{
    return l.join(QStringLiteral(" | "));
}

TEST(ConsoleEndToEnd, CallerPressesOneLeavesAMessageAndTheLineAnswersTheNextCall)
{
    Program program;
    program.writeSettings(2);
    line::sim::writeLineWave(program.path(QStringLiteral("say.wav")), e2e::speech(3));
    program.start();

    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "keys:1", "wait:0.5",
                  "play:" + program.path(QStringLiteral("say.wav")), "hangup"});
    ASSERT_EQ(caller.finish(), 0) << caller.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(20000)) << join(program.statuses).toStdString();
    EXPECT_TRUE(program.statuses.contains(QStringLiteral("正在录音……")))
        << join(program.statuses).toStdString();
    EXPECT_TRUE(program.statuses.contains(QStringLiteral("线路已断开……")))
        << join(program.statuses).toStdString();

    const QStringList messages = program.recordings(QStringLiteral("P*D13800138000.wav"));
    ASSERT_EQ(messages.size(), 1) << program.recordings(QStringLiteral("*")).join(',').toStdString();
    const auto message = line::sim::readLineWave(program.path(QStringLiteral("wavers/") + messages[0]));
    ASSERT_TRUE(message.ok()) << message.error.toStdString();
    // Most of the caller's three seconds reached the message.
    EXPECT_GE(e2e::loudSeconds(message.samples), 2.0);

    Phone next(program);
    next.start({"call", "--from", "13900000000", "wait-answer:30", "hangup"});
    EXPECT_EQ(next.finish(), 0) << next.output().toStdString();
}

TEST(ConsoleEndToEnd, FreshHomeFolderTakesAMessageWithTheShippedSettings)
{
    // What a new user does first: start the program on an empty home folder and call it.
    Program program;
    line::sim::writeLineWave(program.path(QStringLiteral("say.wav")), e2e::speech(2));
    program.start();
    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "keys:1", "wait:0.5",
                  "play:" + program.path(QStringLiteral("say.wav")), "hangup"});
    ASSERT_EQ(caller.finish(), 0) << caller.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(20000)) << join(program.statuses).toStdString();
    EXPECT_EQ(program.recordings(QStringLiteral("P*D13800138000.wav")).size(), 1)
        << program.recordings(QStringLiteral("*")).join(',').toStdString();
}

TEST(ConsoleEndToEnd, NobodyPressesAnythingGreetingTwiceThenReleasedAndRearmed)
{
    Program program;
    program.writeSettings(1);
    program.start();
    const QString heard = program.path(QStringLiteral("heard.wav"));
    Phone caller(program);
    caller.start({"call", "--from", "600", "--record", heard, "wait-answer:30", "wait-hangup:40"});
    ASSERT_EQ(caller.finish(), 0) << caller.output().toStdString();
    EXPECT_TRUE(caller.output().contains("\"hangup\"")) << caller.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(15000)) << join(program.statuses).toStdString();
    const auto far = line::sim::readLineWave(heard);
    ASSERT_TRUE(far.ok()) << far.error.toStdString();
    EXPECT_EQ(e2e::loudBursts(far.samples), 2);
    EXPECT_TRUE(program.recordings(QStringLiteral("*.wav")).isEmpty());
}

TEST(ConsoleEndToEnd, StarThenSongKeyPlaysTheSongAndHashClosesSongMode)
{
    Program program;
    line::sim::writeLineWave(program.path(QStringLiteral("song3.wav")), e2e::sine(3.0, 900, 8000));
    program.writeSettings(
        1, QStringLiteral("[song]\r\n3=%1\r\n").arg(program.path(QStringLiteral("song3.wav"))));
    program.start();
    const QString heard = program.path(QStringLiteral("heard.wav"));
    Phone caller(program);
    caller.start({"call", "--from", "601", "--record", heard, "wait-answer:30", "keys:*", "wait:0.5",
                  "keys:3", "wait:2.5", "keys:#", "wait:1", "hangup"});
    ASSERT_EQ(caller.finish(), 0) << caller.output().toStdString();
    ASSERT_TRUE(
        program.waitApp([](const QJsonObject &a) { return a.value("keys").toString() == "*3#"; }, 5000));
    const auto far = line::sim::readLineWave(heard);
    ASSERT_TRUE(far.ok()) << far.error.toStdString();
    // The greeting was cut short by "*"; what the caller heard for seconds was the song.
    EXPECT_GE(e2e::loudSeconds(far.samples), 1.8);
    EXPECT_TRUE(program.recordings(QStringLiteral("*.wav")).isEmpty());
    // Nothing listens to the call after "#": the exchange freeing the line after its
    // busy tone brings the console back to waiting, so the line is not left dead.
    ASSERT_TRUE(program.waitRearmed(20000)) << join(program.statuses).toStdString();
}

TEST(ConsoleEndToEnd, CallerIdWindowAndIncomingLogNameTheContactOrANewNumber)
{
    Program program;
    program.writeSettings(3);
    contacts::ContactRecord r;
    r.setText(contacts::ContactField::Name, QStringLiteral("张三"));
    r.setText(contacts::ContactField::Group, QStringLiteral("我的朋友"));
    r.setText(contacts::ContactField::FixedPhone, QStringLiteral("13800138000"));
    program.writeFile(QStringLiteral("kqd2005.txl"), r.toBytes());
    program.start();

    struct Case {
        QString number;
        QString name;
    };
    for (const Case &c :
         {Case{"13800138000", QStringLiteral("张三")}, Case{"13900000000", QStringLiteral("新号码")}}) {
        SCOPED_TRACE(c.number.toStdString());
        Phone caller(program);
        // The caller gives up while it rings: the caller ID came between the rings.
        caller.start({"call", "--from", c.number, "wait:7", "hangup"});
        ASSERT_TRUE(program.waitApp(
            [&](const QJsonObject &a) {
                const QJsonObject w = a.value("callerIdWindow").toObject();
                return a.value("callerNumber").toString() == c.number && w.value("visible").toBool();
            },
            15000));
        const QJsonObject window = program.app().value("callerIdWindow").toObject();
        if (c.name == QStringLiteral("张三")) {
            EXPECT_EQ(window.value("name").toString(), c.name);
            EXPECT_EQ(window.value("number").toString(), c.number);
        }
        caller.finish();
        ASSERT_TRUE(program.waitRearmed(15000)) << join(program.statuses).toStdString();
    }
    // The window stayed open from the first caller and keeps what it showed; the log
    // has both.
    const QJsonObject window = program.app().value("callerIdWindow").toObject();
    EXPECT_EQ(window.value("name").toString(), QStringLiteral("张三"));
    const QStringList log = program.logLines(QStringLiteral("phoneset.rz"));
    ASSERT_EQ(log.size(), 2) << join(log).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("]-[张三]-[13800138000]"))) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(QStringLiteral("]-[新号码]-[13900000000]"))) << log[1].toStdString();
}

// Dials `number` by starting the program a second time, as a tel: link does.
void dialFromDesktop(Program &program, const QString &argument)
{
    QProcess second;
    second.setProcessEnvironment(Program::environment(program.home()));
    second.start(QStringLiteral(TOLLVANE_BIN), {QStringLiteral("--home"), program.home(), argument});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(program.running());
}

TEST(ConsoleEndToEnd, OutgoingCallAnsweredAfterTwoRingbacksIsRecordedAndLogged)
{
    Program program;
    program.writeSettings(2);
    line::sim::writeLineWave(program.path(QStringLiteral("talk.wav")), e2e::speech(4, 5));
    program.start();
    Phone callee(program);
    // The exchange sets the call up first, so both ringbacks fall where they count.
    callee.start({"answer", "12345", "--after-rings", "2", "wait:1",
                  "play:" + program.path(QStringLiteral("talk.wav")), "hangup"});
    QThread::msleep(300);
    dialFromDesktop(program, QStringLiteral("tel:12345"));
    ASSERT_TRUE(program.waitStatus(QStringLiteral("对方已摘机，请摘机通话！"), 40000))
        << join(program.statuses).toStdString();
    EXPECT_EQ(callee.finish(), 0) << callee.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(20000)) << join(program.statuses).toStdString();

    const QStringList seen = program.statuses;
    EXPECT_TRUE(seen.contains(QStringLiteral("正在拨号……"))) << join(seen).toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("监测到回铃音.."))) << join(seen).toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("监测到回铃音..."))) << join(seen).toStdString();
    EXPECT_LT(seen.indexOf(QStringLiteral("监测到回铃音..")),
              seen.indexOf(QStringLiteral("对方已摘机，请摘机通话！")));
    EXPECT_TRUE(seen.contains(QStringLiteral("忙音或对方已挂机"))) << join(seen).toStdString();
    const QStringList calls = program.recordings(QStringLiteral("H*D12345.wav"));
    ASSERT_EQ(calls.size(), 1) << program.recordings(QStringLiteral("*")).join(',').toStdString();
    const auto conversation = line::sim::readLineWave(program.path(QStringLiteral("wavers/") + calls[0]));
    ASSERT_TRUE(conversation.ok());
    EXPECT_GE(e2e::loudSeconds(conversation.samples), 3.0);
    const QStringList log = program.logLines(QStringLiteral("phoneout.rz"));
    ASSERT_EQ(log.size(), 1);
    // No contact file: the name stays empty.
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("]-[]-[12345]"))) << log[0].toStdString();
}

TEST(ConsoleEndToEnd, BusyFarEndIsReportedThenTheConsoleWaitsAgain)
{
    Program program;
    program.writeSettings(2);
    program.start();
    Phone callee(program);
    callee.start({"answer", "555", "--busy"});
    QThread::msleep(300);
    dialFromDesktop(program, QStringLiteral("--dial=555"));
    ASSERT_TRUE(program.waitStatus(QStringLiteral("忙音或对方已挂机"), 30000))
        << join(program.statuses).toStdString();
    ASSERT_TRUE(program.waitRearmed(20000)) << join(program.statuses).toStdString();
    EXPECT_EQ(callee.finish(), 0) << callee.output().toStdString();
    // A few seconds of busy tone are kept as the conversation.
    EXPECT_EQ(program.recordings(QStringLiteral("H*D555.wav")).size(), 1);
}

TEST(ConsoleEndToEnd, OutsideLinePrefixIsDialledButNeitherLoggedNorInTheName)
{
    Program program;
    program.writeSettings(2, QStringLiteral("outpre=1\r\nprenum=0,\r\n"));
    program.start();
    Phone callee(program);
    callee.start({"answer", "777", "--busy"});
    QThread::msleep(300);
    dialFromDesktop(program, QStringLiteral("--dial=777"));
    ASSERT_TRUE(program.waitStatus(QStringLiteral("忙音或对方已挂机"), 30000))
        << join(program.statuses).toStdString();
    // The exchange routed "0,777" to 777 only because the prefix went out before it.
    EXPECT_EQ(callee.finish(), 0) << callee.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(20000));
    const QStringList log = program.logLines(QStringLiteral("phoneout.rz"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("-[777]"))) << log[0].toStdString();
    EXPECT_EQ(program.recordings(QStringLiteral("H*D777.wav")).size(), 1);
}

TEST(ConsoleEndToEnd, SecondStartWithoutANumberOnlyBringsTheFirstForward)
{
    Program program;
    program.writeSettings(2);
    program.start();
    const qint64 first = program.pid();
    dialFromDesktop(program, QStringLiteral("--home=") + program.home());
    EXPECT_EQ(program.pid(), first);
    EXPECT_TRUE(program.logLines(QStringLiteral("phoneout.rz")).isEmpty());
    EXPECT_TRUE(program.app().value("waitingForCall").toBool());
}

} // namespace
