// tollvane-phone's fax steps against a fax session on the simulated exchange: the
// exchange runs in this process with its control socket, tollvane-phone is the far end
// in its own process, and our side of the line answers or dials and runs a FaxSession
// on the call's audio, all in real time.
#include "engine/SimFaxLine.h"
#include "fax/TiffInterchange.h"
#include "fax/engine/FaxLoopback.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace tollvane::fax::test {
namespace {

class PhoneFaxTest : public SimFaxLineTest {
protected:
    // Starts tollvane-phone; its JSON events are collected as it runs.
    void startPhone(const QStringList &args)
    {
        m_phone.setWorkingDirectory(m_home.path());
        m_phone.start(QStringLiteral(TOLLVANE_PHONE),
                      QStringList{QStringLiteral("--home"), m_home.path()} + args);
        ASSERT_TRUE(m_phone.waitForStarted(5000));
    }
    std::vector<QJsonObject> phoneEvents(const char *name)
    {
        std::vector<QJsonObject> out;
        for (const QByteArray &line : m_output.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QLatin1String("event")).toString() == QLatin1String(name))
                out.push_back(o);
        }
        return out;
    }
    // Runs the event loop until the session has ended and the phone has exited.
    void waitForBoth(QSignalSpy &ended)
    {
        const bool done = QTest::qWaitFor(
            [&] {
                m_output += m_phone.readAllStandardOutput();
                return ended.size() == 1 && m_phone.state() == QProcess::NotRunning;
            },
            58000);
        m_output += m_phone.readAllStandardOutput();
        ASSERT_TRUE(done) << m_output.constData() << m_phone.readAllStandardError().constData();
    }

    QProcess m_phone;
    QByteArray m_output;
};

TEST_F(PhoneFaxTest, ACallerSendsAFaxPageFileThatWeReceive)
{
    const std::vector<PageSpec> pages = {textPage(51, 120, kStandardWidth, false, 0.3),
                                         textPage(52, 200, kStandardWidth, true, 0.3)};
    writePages(path("in.fax"), pages);
    FaxEndpointConfig c;
    c.direction = FaxDirection::Receive;
    c.localId = "OUR LINE";
    c.receiveFile = path("got.fax");
    runOnConnect(c);
    QSignalSpy ended(m_session.get(), &FaxSession::ended);
    startPhone({QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("13800138000"),
                QStringLiteral("fax-send:in.fax")});
    waitForBoth(ended);
    EXPECT_EQ(m_phone.exitCode(), 0) << m_output.constData();
    EXPECT_TRUE(ended.at(0).at(0).value<FaxResult>().success());
    const auto got = readPages(path("got.fax"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lines, pages[0].lines);
    EXPECT_EQ(got[1].lines, pages[1].lines);
    const auto result = phoneEvents("fax-result");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0].value(QLatin1String("ok")).toBool());
    EXPECT_EQ(result[0].value(QLatin1String("pages")).toInt(), 2);
    EXPECT_EQ(result[0].value(QLatin1String("remote")).toString(), QStringLiteral("OUR LINE"));
    EXPECT_EQ(result[0].value(QLatin1String("bit-rate")).toInt(), 14400);
    EXPECT_TRUE(result[0].value(QLatin1String("ecm")).toBool());
    EXPECT_EQ(phoneEvents("fax-page").size(), 2u);
}

TEST_F(PhoneFaxTest, ADialledFaxMachineReceivesWhatWeSendIntoATiff)
{
    const std::vector<PageSpec> pages = {textPage(61, 300, kStandardWidth, false, 0.3)};
    writePages(path("out.fax"), pages);
    ASSERT_TRUE(QDir().mkpath(path("FAXs")));
    FaxEndpointConfig c;
    c.direction = FaxDirection::Send;
    c.calling = true;
    c.localId = "OUR LINE";
    c.sendFile = path("out.fax");
    runOnConnect(c);
    QSignalSpy ended(m_session.get(), &FaxSession::ended);
    startPhone({QStringLiteral("answer"), QStringLiteral("5551234"), QStringLiteral("--setup-delay"),
                QStringLiteral("0"), QStringLiteral("--fax-receive"), QStringLiteral("far.tif")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_output += m_phone.readAllStandardOutput();
            return m_output.contains("\"waiting\"");
        },
        5000));
    line::CallParams params;
    ASSERT_GT(m_provider->makeCall(0, QStringLiteral("5551234"), params), 0);
    waitForBoth(ended);
    EXPECT_EQ(m_phone.exitCode(), 0) << m_output.constData();
    EXPECT_TRUE(ended.at(0).at(0).value<FaxResult>().success());
    tiffToFax(path("far.tif"), path("far.fax"));
    const auto got = readPages(path("far.fax"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, pages[0].lines);
    const auto result = phoneEvents("fax-result");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].value(QLatin1String("remote")).toString(), QStringLiteral("OUR LINE"));
    // Our side's transfer log names the far end by the identifier it sent: its number.
    QFile log(path("FAXs/faxlog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray line = log.readAll();
    EXPECT_TRUE(line.contains("send | remote 5551234 | pages 1")) << line.constData();
}

} // namespace
} // namespace tollvane::fax::test
