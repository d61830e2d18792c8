// The program binary itself: answers without a display, refuses unknown options, and
// prepares its home folder from a build tree.
#include "platform/MessagePump.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs tollvane with no display at all: a QApplication would fail to start.
Outcome runHeadless(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOLLVANE_APP_BINARY), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TEST(AppCommandLineTest, VersionAndHelpNeedNoDisplay)
{
    const Outcome version = runHeadless({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_TRUE(version.out.startsWith("tollvane ")) << version.out.toStdString();

    const Outcome help = runHeadless({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("--home DIR"));
    EXPECT_TRUE(help.out.contains("--version"));
}

TEST(AppCommandLineTest, UnknownOptionsExitWithTwo)
{
    for (const QStringList &args :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--home")},
          QStringList{QStringLiteral("tel:123"), QStringLiteral("-x")}}) {
        const Outcome r = runHeadless(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// A build-tree binary finds the shipped files and copies them into a fresh home folder,
// while the numbers to dial are let through.
TEST(AppCommandLineTest, StartPreparesTheHomeFolder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOLLVANE_APP_BINARY),
            {QStringLiteral("--home"), home, QStringLiteral("tel:13800138000"), QStringLiteral("--dial"),
             QStringLiteral("123")});
    ASSERT_TRUE(p.waitForStarted());
    const QStringList expected{QStringLiteral("ask.wav"), QStringLiteral("ph.wav"),
                               QStringLiteral("静音.wav"), QStringLiteral("readme.txt")};
    const bool ready = tollvane::waitUntil(
        [&] {
            for (const QString &f : expected)
                if (!QFileInfo(QDir(home).filePath(f)).isFile())
                    return false;
            return p.state() == QProcess::Running;
        },
        30000);
    const bool stillRunning = p.state() == QProcess::Running;
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
    p.waitForFinished(5000);
    EXPECT_TRUE(ready) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(QFileInfo(QDir(home).filePath(QStringLiteral("ask.wav"))).size(),
              QFileInfo(QStringLiteral(TOLLVANE_SHARE_DIR "/ask.wav")).size());
}

} // namespace
