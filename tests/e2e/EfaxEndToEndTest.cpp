// efax, a fax program nobody here wrote, against the whole program in real time: efax
// drives tollvane-phone's class 1 modem on a pseudo-terminal, whose line is a far end
// of the program's simulated exchange. Skipped when efax is not installed.
#include "e2e/ConsoleProgram.h"
#include "engine/EfaxPages.h" // tests/fax: pages to send, through efix, and to compare

#include <QStandardPaths>
#include <QTest>

namespace tollvane::e2e {
namespace {

using fax::test::differingRowsBelowHeader;
using fax::test::efixPage;
using fax::test::efixRows;
using fax::test::PageSpec;
using fax::test::Raster;

class EfaxEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("efax")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("efix")).isEmpty())
            GTEST_SKIP() << "efax is not installed (Debian package efax)";
        program.writeSettings(2);
        program.start();
        modem = std::make_unique<Phone>(program);
    }
    void startModem(const QStringList &extra = {})
    {
        modem->start(QStringList{QStringLiteral("modem"), QStringLiteral("--pty"), program.path("ttyFAX")} +
                     extra);
        ASSERT_TRUE(QTest::qWaitFor([&] { return modem->output().contains("modem-ready"); }, 5000));
    }
    void startEfax(const QStringList &args)
    {
        efax.setProcessChannelMode(QProcess::MergedChannels);
        efax.setWorkingDirectory(program.home());
        efax.start(QStringLiteral("efax"),
                   QStringList{QStringLiteral("-d"), program.path("ttyFAX"), QStringLiteral("-x"),
                               program.path("LCK..ttyFAX"), QStringLiteral("-v"), QStringLiteral("ewi")} +
                       args);
        ASSERT_TRUE(efax.waitForStarted(5000));
    }
    void TearDown() override
    {
        if (efax.state() != QProcess::NotRunning) {
            efax.kill();
            efax.waitForFinished(3000);
        }
    }

    Program program;
    std::unique_ptr<Phone> modem;
    QProcess efax;
};

TEST_F(EfaxEndToEnd, EfaxCallsThroughThePtyModemAndTheFaxLandsInFaxsAsSent)
{
    const std::vector<PageSpec> pages = {fax::test::textPage(91, 200, fax::kStandardWidth, false, 0.3),
                                         fax::test::textPage(92, 240, fax::kStandardWidth, true, 0.3)};
    ASSERT_TRUE(efixPage(pages[0], program.path("page1.tif")));
    ASSERT_TRUE(efixPage(pages[1], program.path("page2.tif")));
    startModem();
    // The call reaches the program as a voice call; the greeting plays, the calling
    // tone switches it to fax reception.
    startEfax({QStringLiteral("-l"), QStringLiteral("5550100"), QStringLiteral("-t"),
               QStringLiteral("5551234"), program.path("page1.tif"), program.path("page2.tif")});
    ASSERT_TRUE(efax.waitForFinished(58000)) << efax.readAll().constData();
    const QByteArray log = efax.readAll();
    EXPECT_EQ(efax.exitCode(), 0) << log.constData() << modem->output().constData();
    const QStringList faxes = QDir(program.path("FAXs")).entryList({QStringLiteral("*.FAX")}, QDir::Files);
    ASSERT_EQ(faxes.size(), 1) << log.constData();
    const auto got = fax::test::readPages(program.path("FAXs/" + faxes[0]));
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].header.fine(), pages[i].fine);
        EXPECT_EQ(differingRowsBelowHeader(got[i].lines, pages[i].lines), 0)
            << "page " << i + 1 << ": " << got[i].lines.size() << " rows for " << pages[i].lines.size()
            << " sent";
    }
    EXPECT_TRUE(program.waitRearmed(15000));
}

// The other way: the program's send component dials a far end where efax waits for
// the modem to answer on the first ring and receives what the program sends.
TEST_F(EfaxEndToEnd, TheProgramSendsAFaxThatEfaxAnsweringThePtyModemReceives)
{
    const std::vector<PageSpec> pages = {fax::test::textPage(93, 200, fax::kStandardWidth, false, 0.3),
                                         fax::test::textPage(94, 240, fax::kStandardWidth, true, 0.3)};
    fax::test::writePages(program.path("out.fax"), pages);
    startModem({QStringLiteral("--number"), QStringLiteral("5551234")});
    startEfax({QStringLiteral("-iS0=1"), QStringLiteral("-w"), QStringLiteral("-r"), program.path("in")});
    QTest::qWait(2000); // efax sets the modem up
    QProcess desktop;
    desktop.setProcessEnvironment(Program::environment(program.home()));
    desktop.start(QStringLiteral(TOLLVANE_BIN),
                  {QStringLiteral("--home"), program.home(), QStringLiteral("--send-fax"),
                   program.path("out.fax"), QStringLiteral("--to"), QStringLiteral("5551234")});
    ASSERT_TRUE(desktop.waitForFinished(20000));
    ASSERT_EQ(desktop.exitCode(), 0);
    ASSERT_TRUE(efax.waitForFinished(58000)) << efax.readAll().constData() << modem->output().constData();
    const QByteArray log = efax.readAll();
    EXPECT_EQ(efax.exitCode(), 0) << log.constData() << modem->output().constData();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QString file = program.path("in") + QStringLiteral(".%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const std::vector<Raster> rows = efixRows(file);
        ASSERT_EQ(rows.size(), pages[i].lines.size()) << file.toStdString() << log.constData();
        int differing = 0;
        for (std::size_t y = 0; y < rows.size(); ++y)
            differing += rows[y] != pages[i].lines[y];
        EXPECT_EQ(differing, 0) << "page " << i + 1;
    }
}

} // namespace
} // namespace tollvane::e2e
