// Starts that cannot work: the program says why, instead of blaming another program.
#include "e2e/ConsoleProgram.h"

#include <QProcess>

using namespace tollvane;
using tollvane::e2e::Program;

namespace {

TEST(StartupFailure, ReadOnlyHomeFolderIsReportedAsSuch)
{
    // A read-only bind mount of a prepared home folder, in a mount namespace of our own
    // (so no root is needed, and nothing outlives the test).
    if (const QString why = e2e::whyNoOwnMounts(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    Program program;
    program.writeSettings(2);
    QProcess start;
    start.setProcessEnvironment(Program::environment(program.home()));
    start.start(QStringLiteral("unshare"),
                {"-rm", "sh", "-c", "mount --bind -o ro \"$1\" \"$1\" && exec \"$2\" --home \"$1\"", "sh",
                 program.home(), QStringLiteral(TOLLVANE_BIN)});
    ASSERT_TRUE(start.waitForStarted(5000));
    QByteArray err;
    const QByteArray expected =
        "cannot write to the home folder " + program.home().toLocal8Bit() + ": read-only file system";
    QElapsedTimer t;
    t.start();
    // The report goes to standard error first, then into a message box, which waits
    // for the user (here, for ever: nobody clicks it offscreen).
    while (!err.contains(expected) && start.state() == QProcess::Running && t.elapsed() < 20000) {
        start.waitForReadyRead(200);
        err += start.readAllStandardError();
    }
    err += start.readAllStandardError();
    EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    EXPECT_FALSE(err.contains("another Tollvane")) << err.toStdString();
    if (start.state() == QProcess::Running) {
        start.kill();
        start.waitForFinished(5000);
    } else {
        EXPECT_EQ(start.exitCode(), 1);
    }
}

} // namespace
