// Fax from the voice menu end to end: the real program on the simulated exchange, a fax
// machine (tollvane-phone's fax steps) as the caller, all in real time. The received
// file is compared with the one sent through tollvane-tool's page decoder.
#include "e2e/ConsoleProgram.h"

#include "fax/engine/FaxLoopback.h"

#include <QDate>
#include <QProcess>

using namespace tollvane;
using tollvane::e2e::Phone;
using tollvane::e2e::Program;

namespace {

QString join(const QStringList &l)
{
    return l.join(QStringLiteral(" | "));
}

// Two short text pages, so that the whole call stays well inside a minute.
QString writeTwoPages(const Program &program)
{
    const QString file = program.path(QStringLiteral("two.fax"));
    fax::test::writePages(file, {fax::test::textPage(21, 320, fax::kStandardWidth, false, 0.3),
                              fax::test::textPage(22, 320, fax::kStandardWidth, false, 0.3)}, "FAR FAX");
    return file;
}

QString todaysFirst()
{
    return QStringLiteral("FAXs/") + QDate::currentDate().toString(QStringLiteral("MMdd")) +
           QStringLiteral("0001.FAX");
}

// Page `page` of `file` as tollvane-tool decodes it (PBM bytes), empty on failure.
QByteArray decoded(const QString &file, int page, const QString &folder)
{
    const QString out = QDir(folder).filePath(QStringLiteral("page%1.pbm").arg(page));
    QFile::remove(out);
    QProcess tool;
    tool.start(QStringLiteral(TOOL_BIN), {QStringLiteral("fax-decode"), file, QString::number(page), out});
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FaxEndToEnd, KeyTwoThenATwoPageFaxIsStoredUnderItsMonthDayNameAndTheLineAnswersTheNextCall)
{
    Program program;
    program.writeSettings(1);
    const QString sent = writeTwoPages(program);
    program.start();

    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "keys:2", "fax-send:" + sent});
    const int result = caller.finish(55000);
    ASSERT_TRUE(program.waitRearmed(15000)) << join(program.statuses).toStdString();
    ASSERT_EQ(result, 0) << caller.output().toStdString() << join(program.statuses).toStdString();
    EXPECT_TRUE(program.statuses.contains(QStringLiteral("传真自动接收完成！")))
        << join(program.statuses).toStdString();

    const QString received = program.path(todaysFirst());
    ASSERT_TRUE(QFileInfo::exists(received)) << QDir(program.path("FAXs")).entryList().join(',').toStdString();
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QByteArray want = decoded(sent, page, program.home());
        ASSERT_FALSE(want.isEmpty());
        EXPECT_EQ(decoded(received, page, program.home()), want) << "the pixels sent";
    }
    EXPECT_TRUE(decoded(received, 3, program.home()).isEmpty()) << "two pages, no more";
    // The transfer log has the call, with the far end's identifier.
    EXPECT_TRUE(program.readFile(QStringLiteral("FAXs/faxlog.txt")).contains("13800138000"));

    Phone next(program);
    next.start({"call", "--from", "13900000000", "wait-answer:30", "hangup"});
    EXPECT_EQ(next.finish(), 0) << next.output().toStdString();
}

TEST(FaxEndToEnd, CallerHangingUpInPageTwoLeavesPageOneAndTheLineArmed)
{
    Program program;
    program.writeSettings(1);
    const QString sent = writeTwoPages(program);
    program.start();

    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "keys:2", "fax-send:" + sent});
    // Page 1 is through once the far end reports it; a moment into page 2 it goes away.
    ASSERT_TRUE(caller.waitOutput("\"event\":\"fax-page\"", 45000)) << caller.output().toStdString();
    QThread::msleep(3500);
    ASSERT_TRUE(caller.running()) << caller.output().toStdString();
    caller.kill();

    ASSERT_TRUE(program.waitRearmed(30000)) << join(program.statuses).toStdString();
    const QString received = program.path(todaysFirst());
    ASSERT_TRUE(QFileInfo::exists(received)) << "page 1 kept";
    EXPECT_EQ(decoded(received, 1, program.home()), decoded(sent, 1, program.home()));
    EXPECT_TRUE(decoded(received, 2, program.home()).isEmpty()) << "no half page";
}

TEST(FaxEndToEnd, VoiceCallerAtKeyTwoEndsInTheFaxTimeOutAndTheLineArmed)
{
    Program program;
    program.writeSettings(1);
    line::sim::writeLineWave(program.path(QStringLiteral("say.wav")), e2e::speech(6));
    program.start();

    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "keys:2", "wait:0.5",
                  "play:" + program.path(QStringLiteral("say.wav")), "wait-hangup:55"});
    ASSERT_EQ(caller.finish(58000), 0) << caller.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(15000)) << join(program.statuses).toStdString();
    EXPECT_FALSE(program.statuses.contains(QStringLiteral("传真自动接收完成！")));
    EXPECT_TRUE(QDir(program.path("FAXs")).entryList({"*.FAX"}, QDir::Files).isEmpty());
}

TEST(FaxEndToEnd, CallingFaxMachineThatPressesNothingIsHeardByItsToneAndReceived)
{
    Program program;
    program.writeSettings(1);
    const QString sent = program.path(QStringLiteral("one.fax"));
    fax::test::writePages(sent, {fax::test::textPage(31, 320, fax::kStandardWidth, false, 0.3)}, "QUIET FAX");
    program.start();

    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "fax-send:" + sent});
    const int result = caller.finish(55000);
    ASSERT_TRUE(program.waitRearmed(15000)) << join(program.statuses).toStdString();
    ASSERT_EQ(result, 0) << caller.output().toStdString() << join(program.statuses).toStdString();
    const QString received = program.path(todaysFirst());
    ASSERT_TRUE(QFileInfo::exists(received));
    EXPECT_EQ(decoded(received, 1, program.home()), decoded(sent, 1, program.home()));
}

} // namespace
