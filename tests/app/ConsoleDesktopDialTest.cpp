// Numbers handed over from the desktop (tel: links, --dial) and the one program per
// home folder.
#include "app/SingleInstance.h"
#include "records/WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace tollvane;
using tollvane::testing::WorkFolder;

namespace {

TEST(ConsoleDesktopDial, NumbersFromTheArguments)
{
    struct Case {
        QStringList arguments;
        std::optional<QString> number;
    };
    const std::vector<Case> cases = {
        {{"tollvane"}, std::nullopt},
        {{"tollvane", "--home", "/tmp/h"}, std::nullopt},
        {{"tollvane", "tel:13800138000"}, QStringLiteral("13800138000")},
        {{"tollvane", "TEL:+86-10-1234.5678"}, QStringLiteral("+861012345678")},
        {{"tollvane", "tel://555%2C123"}, QStringLiteral("555,123")},
        {{"tollvane", "tel:(010) 555 1234;phone-context=example.com"}, QStringLiteral("0105551234")},
        {{"tollvane", "tel:*99%23"}, QStringLiteral("*99#")},
        {{"tollvane", "--dial", "0,12345"}, QStringLiteral("0,12345")},
        {{"tollvane", "--dial=777"}, QStringLiteral("777")},
        {{"tollvane", "--dial"}, std::nullopt},
        {{"tollvane", "tel:1", "--dial", "2"}, QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(app::numberFromArguments(c.arguments), c.number);
    }
}

TEST(ConsoleDesktopDial, SecondInstanceOfAFolderHandsItsNumberToTheFirst)
{
    WorkFolder folder;
    app::SingleInstance first(folder.path());
    ASSERT_TRUE(first.becomePrimary());
    std::vector<QString> received;
    first.setReceiver([&](const app::InstanceRequest &r) { received.push_back(r.number); });

    // The later start runs in a process of its own; a thread stands in for it here.
    bool handed = false, secondPrimary = true;
    std::thread later([&] {
        app::SingleInstance second(folder.path());
        secondPrimary = second.becomePrimary();
        if (!secondPrimary)
            handed = second.handOver({QStringLiteral("12345")}, 3000);
    });
    QElapsedTimer t;
    t.start();
    while (received.empty() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    later.join();
    EXPECT_FALSE(secondPrimary);
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, std::vector<QString>{QStringLiteral("12345")});
}

TEST(ConsoleDesktopDial, ADeadProgramsLockAndSocketDoNotKeepTheFolder)
{
    WorkFolder folder;
    {
        // What a program that was killed leaves behind: its lock file and socket file.
        QFile lock(QDir(folder.path()).filePath(QStringLiteral("tollvane-instance.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999\n");
        QFile socket(QDir(folder.path()).filePath(QStringLiteral("tollvane-instance.sock")));
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    {
        app::SingleInstance first(folder.path());
        ASSERT_TRUE(first.becomePrimary());
        std::vector<QString> received;
        first.setReceiver([&](const app::InstanceRequest &r) { received.push_back(r.number); });
        bool handed = false;
        std::thread later([&] { handed = app::SingleInstance(folder.path()).handOver({}, 3000); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
        later.join();
        EXPECT_TRUE(handed);
        EXPECT_EQ(received, std::vector<QString>{QString()}) << "only the window comes forward";
    }
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("tollvane-instance.sock"))));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("tollvane-instance.lock"))))
        << "a program that ends cleanly leaves nothing behind";
    app::SingleInstance next(folder.path());
    EXPECT_TRUE(next.becomePrimary());
}

TEST(ConsoleDesktopDial, OtherFoldersRunTheirOwnProgram)
{
    WorkFolder a;
    QDir().mkpath(QStringLiteral("other"));
    app::SingleInstance first(a.path());
    app::SingleInstance second(QDir(a.path()).filePath(QStringLiteral("other")));
    EXPECT_TRUE(first.becomePrimary());
    EXPECT_TRUE(second.becomePrimary());
}

TEST(ConsoleDesktopDial, NobodyListeningMeansTheHandOverFails)
{
    WorkFolder folder;
    app::SingleInstance lone(folder.path());
    EXPECT_FALSE(lone.handOver({QStringLiteral("1")}, 300));
}

} // namespace
