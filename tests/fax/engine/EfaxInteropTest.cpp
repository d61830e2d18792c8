// efax, a fax program nobody here wrote, against our fax engine: efax drives
// tollvane-phone's class 1 modem on a pseudo-terminal, whose line is a far end of the
// simulated exchange (running in this process, with its control socket), and our side
// of the line answers or dials and runs a FaxSession, all in real time. Skipped when
// efax is not installed.
#include "fax/TiffInterchange.h"
#include "fax/engine/FaxLoopback.h"
#include "fax/engine/FaxSession.h"

#include "line/service/LineTypes.h"
#include "line/sim/SimProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tollvane::fax::test {
namespace {

using line::ProviderCallId;

class OurLine : public QObject, public line::ProviderEvents {
public:
    explicit OurLine(line::sim::SimProvider &provider) : m_provider(provider) {}
    std::function<void(ProviderCallId)> connected;
    void callOffered(int, ProviderCallId call, const line::CallInfo &) override
    {
        QMetaObject::invokeMethod(this, [this, call] { m_provider.answer(call); }, Qt::QueuedConnection);
    }
    void ring(int, ProviderCallId, int) override {}
    void callState(ProviderCallId call, std::uint32_t state, std::uint32_t) override
    {
        if (state == line::CallStateBit::Connected)
            QMetaObject::invokeMethod(this, [this, call] { connected(call); }, Qt::QueuedConnection);
    }
    void callInfo(ProviderCallId, const line::CallInfo &, std::uint32_t) override {}
    void digit(ProviderCallId, char) override {}
    void lineState(int, std::uint32_t) override {}
    void lineCreated(int) override {}

private:
    line::sim::SimProvider &m_provider;
};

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

// efax puts its header line (date, identifier, page number) at the top of every page,
// partly above it and partly over its first rows, which are blank on our test pages:
// everything below must arrive exactly. Returns the rows that differ, or -1 when the
// page does not fit below a header of at most 60 rows.
constexpr std::size_t kBlankTopRows = 40; // textPage() leaves them white

int differingRowsBelowHeader(const std::vector<Raster> &got, const std::vector<Raster> &sent)
{
    if (got.size() < sent.size() || got.size() > sent.size() + 60)
        return -1;
    const std::size_t header = got.size() - sent.size();
    int differing = 0;
    for (std::size_t y = kBlankTopRows; y < sent.size(); ++y)
        differing += got[header + y] != sent[y];
    return differing;
}

// A page as a TIFF written by efix (efax's converter), from a PBM of its pixels.
bool efixPage(const PageSpec &page, const QString &tiff)
{
    const QString pbm = tiff + QStringLiteral(".pbm");
    QFile f(pbm);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral("P4\n%1 %2\n").arg(page.width).arg(page.lines.size()).toLatin1());
    for (const Raster &row : page.lines) // PBM rows: first pixel in the top bit, 1 black, as ours
        f.write(reinterpret_cast<const char *>(row.data()), qsizetype(row.size()));
    f.close();
    const QString resolution = page.fine ? QStringLiteral("204x196") : QStringLiteral("204x98");
    QProcess efix;
    efix.setStandardOutputFile(tiff);
    efix.start(QStringLiteral("efix"), {QStringLiteral("-i"), QStringLiteral("pbm"), QStringLiteral("-o"),
                                        QStringLiteral("tiffg3"), QStringLiteral("-R"), resolution,
                                        QStringLiteral("-r"), resolution, pbm});
    return efix.waitForFinished(10000) && efix.exitCode() == 0;
}

class EfaxInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_efax = QStandardPaths::findExecutable(QStringLiteral("efax"));
        if (m_efax.isEmpty())
            GTEST_SKIP() << "efax is not installed (Debian package efax)";
        m_old = QDir::currentPath();
        QDir::setCurrent(m_home.path());
        m_provider = std::make_unique<line::sim::SimProvider>();
        m_line = std::make_unique<OurLine>(*m_provider);
        m_provider->start(m_line.get());
        ASSERT_EQ(m_provider->openLine(0, line::MediaMode::AutomatedVoice), 0);
    }
    void TearDown() override
    {
        if (m_efax.isEmpty())
            return;
        m_efaxRun.reset();
        m_modem.reset();
        m_session.reset();
        m_provider->stop();
        QDir::setCurrent(m_old);
    }
    QString path(const char *name) const { return m_home.filePath(QLatin1String(name)); }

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
                         QStringList{QStringLiteral("-d"), path("ttyFAX"), QStringLiteral("-x"), path("LCK..fax"),
                                     QStringLiteral("-v"), QStringLiteral("ewinchrmf")} +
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
    QTemporaryDir m_home;
    QString m_old;
    std::unique_ptr<line::sim::SimProvider> m_provider;
    std::unique_ptr<OurLine> m_line;
    std::unique_ptr<FaxSession> m_session;
    std::unique_ptr<Child> m_modem, m_efaxRun;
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
    m_session = std::make_unique<FaxSession>(c);
    m_session->setLogFile({});
    QSignalSpy ended(m_session.get(), &FaxSession::ended);
    m_line->connected = [this](ProviderCallId call) { m_session->start(m_provider->audio(call)); };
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
        EXPECT_EQ(differingRowsBelowHeader(got[i].lines, pages[i].lines), 0) << "page " << i + 1;
    }
}

} // namespace
} // namespace tollvane::fax::test
