#include "fax/engine/FaxSession.h"
#include "fax/engine/FaxLoopback.h"

#include "line/service/CallAudio.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tollvane::fax::test {
namespace {

// Two calls' audio joined the way an exchange joins two lines: every 20 ms, in real
// time, one frame each way, on a thread of its own.
class Wire {
public:
    Wire() : a(std::make_shared<line::CallAudio>()), b(std::make_shared<line::CallAudio>())
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Wire() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void hangUp()
    {
        a->ended = true;
        b->ended = true;
    }
    std::shared_ptr<line::CallAudio> a, b;

private:
    void run()
    {
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
            line::AudioFrame f{};
            if (!a->toLine.pop(f))
                f.fill(0);
            b->fromLine.push(f);
            f.fill(0);
            b->toLine.pop(f);
            a->fromLine.push(f);
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    }
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class FaxSessionTest : public ::testing::Test {
protected:
    FaxEndpointConfig config(FaxDirection d, bool calling, const QString &file)
    {
        FaxEndpointConfig c;
        c.direction = d;
        c.calling = calling;
        c.localId = d == FaxDirection::Send ? "SESSION SENDER" : "SESSION RECEIVER";
        (d == FaxDirection::Send ? c.sendFile : c.receiveFile) = file;
        c.tempFolder = m_dir.filePath(QStringLiteral("tmp"));
        return c;
    }
    QTemporaryDir m_dir;
};

TEST_F(FaxSessionTest, ReceivesAFaxWhileTheWindowThreadIsBusyAndLogsTheCall)
{
    const QString in = m_dir.filePath(QStringLiteral("in.fax"));
    const QString out = m_dir.filePath(QStringLiteral("out.fax"));
    const QString logFile = m_dir.filePath(QStringLiteral("faxlog.txt"));
    const PageSpec page = textPage(7, 200, kStandardWidth, true, 0.3);
    writePages(in, {page});
    Wire wire;
    FaxSession sender(config(FaxDirection::Send, true, in));
    FaxSession receiver(config(FaxDirection::Receive, false, out));
    sender.setLogFile({});
    receiver.setLogFile(logFile);
    QSignalSpy received(&receiver, &FaxSession::received);
    QSignalSpy ended(&receiver, &FaxSession::ended);
    QSignalSpy sent(&sender, &FaxSession::ended);
    QSignalSpy pages(&receiver, &FaxSession::pageDone);
    QSignalSpy remote(&receiver, &FaxSession::remoteId);
    QThread *gui = QThread::currentThread();
    bool signalsOnGui = true;
    QObject::connect(&receiver, &FaxSession::progress,
                     [&] { signalsOnGui &= QThread::currentThread() == gui; });
    sender.start(wire.a);
    receiver.start(wire.b);
    // The window thread stops answering for a while in the middle of the call.
    QTest::qWait(8000);
    QThread::msleep(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1 && sent.size() == 1; }, 60000));
    EXPECT_TRUE(signalsOnGui);
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(pages.size(), 1);
    ASSERT_GE(remote.size(), 1);
    EXPECT_EQ(remote.last().at(0).toString(), QStringLiteral("SESSION SENDER"));
    const auto result = ended.at(0).at(0).value<FaxResult>();
    EXPECT_TRUE(result.success()) << result.text.toStdString();
    EXPECT_TRUE(sent.at(0).at(0).value<FaxResult>().success());
    const auto got = readPages(out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, page.lines);
    EXPECT_FALSE(receiver.running());

    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
    for (const char *part : {"receive", "remote SESSION SENDER", "pages 1", "14400 bit/s", "ECM on", "fine",
                             "bad rows 0", "| OK"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part << " in " << text.toStdString();
}

TEST_F(FaxSessionTest, EndsWhenCancelledOrWhenTheCallGoes)
{
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        Wire wire;
        FaxSession receiver(config(FaxDirection::Receive, false, m_dir.filePath(QStringLiteral("none.fax"))));
        receiver.setLogFile(m_dir.filePath(QStringLiteral("cut.txt")));
        QSignalSpy ended(&receiver, &FaxSession::ended);
        receiver.start(wire.b);
        QTest::qWait(300);
        EXPECT_TRUE(receiver.running());
        if (cancel)
            receiver.cancel();
        else
            wire.hangUp();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }, 2000));
        const auto result = ended.at(0).at(0).value<FaxResult>();
        EXPECT_EQ(result.reason, cancel ? FaxEndReason::Cancelled : FaxEndReason::CallEnded);
        EXPECT_EQ(result.pages, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("none.fax"))));
    QFile log(m_dir.filePath(QStringLiteral("cut.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(text.contains(QLatin1String("Cancelled")));
    EXPECT_TRUE(text.contains(QLatin1String("The call dropped prematurely")));
}

TEST_F(FaxSessionTest, AWatchdogArmedLateCountsFromThen)
{
    Wire wire;
    FaxEndpointConfig c = config(FaxDirection::Receive, false, m_dir.filePath(QStringLiteral("w.fax")));
    c.watchdogSeconds = 1;
    c.watchdogArmed = false;
    FaxSession receiver(c);
    receiver.setLogFile({});
    QSignalSpy ended(&receiver, &FaxSession::ended);
    receiver.start(wire.b);
    QTest::qWait(1500);
    EXPECT_EQ(ended.size(), 0);
    receiver.armWatchdog(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }, 3000));
    EXPECT_EQ(ended.at(0).at(0).value<FaxResult>().reason, FaxEndReason::Watchdog);
}

} // namespace
} // namespace tollvane::fax::test
