// efax, a fax program nobody here wrote, against our fax engine: efax drives
// tollvane-phone's class 1 modem on a pseudo-terminal, whose line is a far end of the
// simulated exchange (running in this process, with its control socket), and our side
// of the line answers or dials and runs a FaxSession, all in real time. Skipped when
// efax is not installed.
#include "engine/EfaxPages.h"
#include "engine/SimFaxLine.h"
#include "fax/TiffInterchange.h"
#include "fax/engine/FaxLoopback.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tollvane::fax::test {
namespace {

using line::ProviderCallId;

// A child process whose output is kept.
struct Child {
    QProcess process;
    QByteArray out;
    void start(const QString &program, const QStringList &args, const QString &folder)
    {
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        process.waitForStarted(5000);
    }
    void collect() { out += process.readAll(); }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }
};

class PtyModemTest : public SimFaxLineTest {
protected:
    virtual bool needsEfax() const { return false; }
    void SetUp() override
    {
        m_efax = QStandardPaths::findExecutable(QStringLiteral("efax"));
        if (needsEfax() && m_efax.isEmpty())
            GTEST_SKIP() << "efax is not installed (Debian package efax)";
        SimFaxLineTest::SetUp();
    }
    void TearDown() override
    {
        m_efaxRun.reset();
        m_modem.reset();
        SimFaxLineTest::TearDown();
    }

    void startModem(const QStringList &extra)
    {
        m_modem = std::make_unique<Child>();
        m_modem->start(QStringLiteral(TOLLVANE_PHONE),
                       QStringList{QStringLiteral("--home"), m_home.path(), QStringLiteral("modem"),
                                   QStringLiteral("--pty"), path("ttyFAX")} +
                           extra,
                       m_home.path());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                m_modem->collect();
                return m_modem->out.contains("modem-ready");
            },
            5000))
            << m_modem->out.constData();
    }
    void startEfax(const QStringList &args)
    {
        m_efaxRun = std::make_unique<Child>();
        m_efaxRun->start(m_efax,
                         QStringList{QStringLiteral("-d"), path("ttyFAX"), QStringLiteral("-x"),
                                     path("LCK..fax"), QStringLiteral("-v"), QStringLiteral("ewinchrmf")} +
                             args,
                         m_home.path());
    }
    bool waitAll(QSignalSpy &ended, int ms)
    {
        return QTest::qWaitFor(
            [&] {
                m_modem->collect();
                m_efaxRun->collect();
                return ended.size() == 1 && m_efaxRun->process.state() == QProcess::NotRunning;
            },
            ms);
    }
    std::string transcript()
    {
        m_modem->collect();
        m_efaxRun->collect();
        const std::string modemState = m_modem->process.state() == QProcess::NotRunning
                                           ? " (exited " + std::to_string(m_modem->process.exitCode()) + ")"
                                           : "";
        return "modem" + modemState + ":\n" + m_modem->out.toStdString() + "\nefax:\n" +
               m_efaxRun->out.toStdString();
    }

    QString m_efax;
    std::unique_ptr<Child> m_modem, m_efaxRun;
};

class EfaxInteropTest : public PtyModemTest {
protected:
    bool needsEfax() const override { return true; }
};

TEST_F(EfaxInteropTest, EfaxSendsTwoPagesThroughThePtyModemThatWeReceive)
{
    const std::vector<PageSpec> pages = {textPage(71, 300, kStandardWidth, false, 0.3),
                                         textPage(72, 300, kStandardWidth, true, 0.3)};
    // One TIFF per page, made by efax's own converter from the page's pixels.
    ASSERT_TRUE(efixPage(pages[0], path("page1.tif")));
    ASSERT_TRUE(efixPage(pages[1], path("page2.tif")));
    FaxEndpointConfig c;
    c.direction = FaxDirection::Receive;
    c.localId = "OUR LINE";
    c.receiveFile = path("got.fax");
    runOnConnect(c);
    m_session->setLogFile({});
    QSignalSpy ended(m_session.get(), &FaxSession::ended);
    startModem({QStringLiteral("--number"), QStringLiteral("5550100")});
    startEfax({QStringLiteral("-l"), QStringLiteral("5550100"), QStringLiteral("-t"), QStringLiteral("1234"),
               path("page1.tif"), path("page2.tif")});
    ASSERT_TRUE(waitAll(ended, 58000)) << transcript();
    const auto result = ended.at(0).at(0).value<FaxResult>();
    EXPECT_TRUE(result.success()) << result.text.toStdString() << transcript();
    EXPECT_EQ(m_efaxRun->process.exitCode(), 0) << transcript();
    const auto got = readPages(path("got.fax"));
    ASSERT_EQ(got.size(), 2u) << transcript();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].header.fine(), pages[i].fine);
        EXPECT_EQ(differingRowsBelowHeader(got[i].lines, pages[i].lines), 0)
            << "page " << i + 1 << ": " << got[i].lines.size() << " rows for " << pages[i].lines.size()
            << " sent" << transcript();
    }
}

// efax answering: started when the modem rings, as a getty would, answering with ATA;
// or waiting beforehand (-w) for the modem to answer by itself on the first ring (S0=1).
class EfaxReceiveTest : public EfaxInteropTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EfaxReceiveTest, EfaxAnswersThePtyModemAndReceivesWhatWeSend)
{
    const bool waiting = GetParam();
    const std::vector<PageSpec> pages = {textPage(81, 200, kStandardWidth, false, 0.3),
                                         textPage(82, 250, kStandardWidth, true, 0.3)};
    writePages(path("out.fax"), pages);
    FaxEndpointConfig c;
    c.direction = FaxDirection::Send;
    c.calling = true;
    c.localId = "OUR LINE";
    c.sendFile = path("out.fax");
    runOnConnect(c);
    m_session->setLogFile({});
    QSignalSpy ended(m_session.get(), &FaxSession::ended);
    startModem({QStringLiteral("--number"), QStringLiteral("5550100")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_modem->out.contains("modem-ready"); }, 5000));
    const QStringList receive{QStringLiteral("-l"), QStringLiteral("5550100"), QStringLiteral("-r"),
                              path("in")};
    if (waiting) {
        startEfax(QStringList{QStringLiteral("-iS0=1"), QStringLiteral("-w")} + receive);
        QTest::qWait(2000); // efax sets the modem up
    }
    line::CallParams params;
    ASSERT_GT(m_provider->makeCall(0, QStringLiteral("5550100"), params), 0);
    if (!waiting) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                m_modem->collect();
                return m_modem->out.contains("modem-ring");
            },
            15000))
            << m_modem->out.constData();
        startEfax(receive);
    }
    ASSERT_TRUE(waitAll(ended, 58000)) << transcript();
    const auto result = ended.at(0).at(0).value<FaxResult>();
    EXPECT_TRUE(result.success()) << result.text.toStdString() << transcript();
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(m_efaxRun->process.exitCode(), 0) << transcript();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QString file = path("in") + QStringLiteral(".%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const std::vector<Raster> rows = efixRows(file);
        ASSERT_EQ(rows.size(), pages[i].lines.size()) << file.toStdString() << transcript();
        int differing = 0;
        for (std::size_t y = 0; y < rows.size(); ++y)
            differing += rows[y] != pages[i].lines[y];
        EXPECT_EQ(differing, 0) << "page " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Efax, EfaxReceiveTest, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? "waiting_for_auto_answer" : "started_at_ring";
});

// The terminal side as a fax program that misbehaves would use it.
class Terminal {
public:
    explicit Terminal(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0) {
            termios t;
            ::tcgetattr(m_fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~Terminal() { close(); }
    bool open() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void write(const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.constData() + at, std::size_t(bytes.size() - at));
            if (n > 0)
                at += n;
            else
                QTest::qWait(5);
        }
    }
    // Reads until `expected` has arrived (true) or the time is up.
    bool expect(const QByteArray &expected, int ms = 3000)
    {
        return QTest::qWaitFor(
            [&] {
                char buffer[512];
                for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
                    m_seen.append(buffer, n);
                const qsizetype at = m_seen.indexOf(expected);
                if (at < 0)
                    return false;
                m_seen.remove(0, at + expected.size());
                return true;
            },
            ms);
    }
    QByteArray seen() const { return m_seen; }

private:
    int m_fd = -1;
    QByteArray m_seen;
};

TEST_F(PtyModemTest, SurvivesWhatAModemUserSendsAndAFaxProgramLeavingMidCall)
{
    startModem({});
    {
        Terminal t(path("ttyFAX"));
        ASSERT_TRUE(t.open());
        t.write("AT\r");
        ASSERT_TRUE(t.expect("OK")) << t.seen().toStdString();
        // Commands the modem does not have, and ones it has with values it does not take.
        for (const char *bad :
             {"ATQ9\r", "AT+BOGUS=7\r", "AT+FXYZ\r", "AT+FCLASS=9\r", "AT+FTM=5\r", "ATE1+\r"}) {
            t.write(bad);
            EXPECT_TRUE(t.expect("ERROR")) << bad << t.seen().toStdString();
        }
        t.write(QByteArray(10000, 'A') + "\r");
        t.write("AT\r");
        EXPECT_TRUE(t.expect("OK")) << "a 10,000 character line";
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary.append(char(i * 37 + 11));
        t.write(binary + "\r");
        t.write("AT\r");
        EXPECT_TRUE(t.expect("OK")) << "binary bytes";

        // A call the fax program dials reaches our line, which answers (and stays silent,
        // so the modem waits for a fax signal); then the program closes the terminal.
        bool answered = false;
        m_line->connected = [&](ProviderCallId) { answered = true; };
        t.write("AT+FCLASS=1\r");
        EXPECT_TRUE(t.expect("OK"));
        t.write("ATD5551234\r");
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 15000)) << m_modem->out.constData();
        ASSERT_EQ(m_provider->status().calls.size(), 1u);
        EXPECT_EQ(m_provider->status().calls[0].state, QStringLiteral("connected"));
        t.close();
    }
    // The call ends (our line hears the far end gone) and the modem says so.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto st = m_provider->status();
            return !st.calls.empty() && st.calls[0].state == QStringLiteral("far-hung-up");
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_modem->collect();
            return m_modem->out.contains("\"modem-hangup\"");
        },
        5000))
        << m_modem->out.constData();
    // The next fax program finds a fresh modem.
    Terminal again(path("ttyFAX"));
    ASSERT_TRUE(again.open());
    again.write("AT\r");
    EXPECT_TRUE(again.expect("OK")) << again.seen().toStdString();
    EXPECT_EQ(m_modem->process.state(), QProcess::Running);
}

TEST_F(PtyModemTest, RemovesItsLinkWhenItStops)
{
    startModem({});
    EXPECT_TRUE(QFileInfo(path("ttyFAX")).isSymLink());
    m_modem->process.terminate();
    ASSERT_TRUE(m_modem->process.waitForFinished(5000));
    EXPECT_EQ(m_modem->process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(path("ttyFAX")) || QFileInfo(path("ttyFAX")).isSymLink());
}

} // namespace
} // namespace tollvane::fax::test
