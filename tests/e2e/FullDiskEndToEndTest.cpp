// A caller's message on a full disk: the message so far is kept, the user is told so,
// and the call ends and the line re-arms as after any message.
#include "e2e/ConsoleProgram.h"

using namespace tollvane;
using tollvane::e2e::Phone;
using tollvane::e2e::Program;

namespace {

TEST(FullDisk, MessageSoFarIsKeptTheReportSaysSoAndTheLineRearms)
{
    if (const QString why = e2e::whyNoOwnMounts(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Program program;
    program.writeSettings(2);
    ASSERT_TRUE(QDir().mkpath(program.path(QStringLiteral("wavers"))));
    line::sim::writeLineWave(program.path(QStringLiteral("say.wav")), e2e::speech(10));
    // "wavers" alone is a 64 KiB file system (about four seconds of a message), seen
    // only by the program; its reports go to errors.txt beside it.
    program.start({}, {"unshare", "-rm", "sh", "-c",
                       "h=$1; shift; mount -t tmpfs -o size=64k tmpfs \"$h/wavers\" && exec \"$@\" 2>\"$h/errors.txt\"",
                       "sh", program.home()});

    Phone caller(program);
    caller.start({"call", "--from", "13812345678", "wait-answer:30", "keys:1", "wait:0.5",
                  "play:" + program.path(QStringLiteral("say.wav")), "hangup"});
    caller.finish(40000);
    EXPECT_TRUE(caller.output().contains("\"by\":\"line\"")) << caller.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(20000)) << program.statuses.join('|').toStdString();
    EXPECT_TRUE(program.statuses.contains(QStringLiteral("线路已断开……"))) << program.statuses.join('|').toStdString();

    // The program's own view of its folder.
    const QDir wavers(QStringLiteral("/proc/%1/root%2/wavers").arg(program.pid()).arg(program.home()));
    const QStringList kept = wavers.entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(',').toStdString();
    EXPECT_TRUE(kept[0].startsWith(QLatin1Char('P')) && kept[0].endsWith(QStringLiteral("D13812345678.wav")))
        << kept[0].toStdString();
    const auto message = line::sim::readLineWave(wavers.filePath(kept[0]));
    ASSERT_TRUE(message.ok()) << message.error.toStdString();
    EXPECT_GE(e2e::loudSeconds(message.samples), 2.0);

    const QString errors = QString::fromLocal8Bit(program.readFile(QStringLiteral("errors.txt")));
    EXPECT_TRUE(errors.contains(QStringLiteral("MMIO Write Error\nThe disk is full. The message recorded so far "
                                               "was kept as wavers/%1.")
                                    .arg(kept[0])))
        << errors.toStdString();

    Phone next(program);
    next.start({"call", "--from", "13900000000", "wait-answer:30", "hangup"});
    EXPECT_EQ(next.finish(), 0) << next.output().toStdString();
}

} // namespace
