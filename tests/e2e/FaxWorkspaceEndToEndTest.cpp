// The fax workspace on the simulated exchange, in real time: a fax from a tollvane-phone
// far end received after "接 收", and the unsent file sent to another far end, each
// arriving with the pages that went out.
#include "ConsoleProgram.h"

#include "fax/FaxPages.h"
#include "fax/FaxReader.h"

#include <QProcess>

using namespace tollvane;
using tollvane::e2e::Phone;
using tollvane::e2e::Program;

namespace {

using Pages = std::vector<std::vector<std::vector<std::uint8_t>>>;

// Every accepted line of every page.
Pages pagesOf(const QString &path)
{
    Pages pages;
    fax::FaxReader reader(path);
    for (int p = 1; p <= reader.pageCount(); ++p) {
        auto &lines = pages.emplace_back();
        reader.decodePage(p, [&](std::span<const std::uint8_t> line, int) {
            lines.emplace_back(line.begin(), line.end());
            return true;
        });
    }
    return pages;
}

class FaxWorkspaceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.writeSettings(2);
        program.start();
        // One standard page and one fine page, with black on both.
        fax::test::writeFaxPages(program.path("page.fax"),
                                 {{200, false, {QRect(100, 20, 600, 40), QRect(900, 120, 30, 60)}},
                                  {300, true, {QRect(50, 50, 1500, 10)}}});
    }
    // Hands a request to the running program as the desktop would.
    void desktop(const QStringList &arguments)
    {
        QProcess later;
        later.setProcessEnvironment(Program::environment(program.home()));
        later.start(QStringLiteral(TOLLVANE_BIN),
                    QStringList{QStringLiteral("--home"), program.home()} + arguments);
        ASSERT_TRUE(later.waitForFinished(20000));
        ASSERT_EQ(later.exitCode(), 0);
    }
    QStringList faxStatuses()
    {
        QStringList out;
        for (const QJsonValue &v : program.app().value("fax").toObject().value("history").toArray())
            out << v.toString();
        return out;
    }
    bool waitFaxStatus(const QString &text, int timeoutMs)
    {
        return program.waitApp(
            [&](const QJsonObject &a) {
                for (const QJsonValue &v : a.value("fax").toObject().value("history").toArray())
                    if (v.toString() == text)
                        return true;
                return false;
            },
            timeoutMs);
    }

    Program program;
};

TEST_F(FaxWorkspaceEndToEnd, ReceivesAFaxAfterReceive)
{
    desktop({QStringLiteral("--receive-fax")});
    ASSERT_TRUE(waitFaxStatus(QStringLiteral("接收准备中……"), 10000))
        << faxStatuses().join('|').toStdString();
    EXPECT_TRUE(program.app().value("fax").toObject().value("visible").toBool());
    EXPECT_EQ(program.app().value("callMode").toInt(), 2); // the main window gave the line away

    Phone sender(program);
    sender.start({"call", "--from", "5550001", "wait-answer", "fax-send:" + program.path("page.fax")});
    ASSERT_EQ(sender.finish(55000), 0) << sender.output().toStdString();
    ASSERT_TRUE(waitFaxStatus(QStringLiteral("传真空闲中！"), 10000))
        << faxStatuses().join('|').toStdString();
    const QStringList seen = faxStatuses();
    for (const char *step : {"收到传真信号，正在接收……", "传真接收完成！", "传真接收状态关闭！"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(step))) << step << " in " << seen.join('|').toStdString();

    const QStringList received = QDir(program.path("FAXs")).entryList({"*.FAX"}, QDir::Files);
    ASSERT_EQ(received.size(), 1) << received.join(' ').toStdString();
    EXPECT_EQ(received.first(), QDate::currentDate().toString("MMdd") + "0001.FAX");
    EXPECT_EQ(pagesOf(program.path("FAXs/" + received.first())), pagesOf(program.path("page.fax")));
}

TEST_F(FaxWorkspaceEndToEnd, SendsTheUnsentFileAndFilesItAsSent)
{
    QFile::copy(program.path("page.fax"), program.path("FAXs/SENDBOX/out.fax"));
    Phone receiver(program);
    receiver.start({"answer", "5551234", "--fax-receive", program.path("got.fax")});
    QThread::msleep(500);
    desktop({QStringLiteral("--send-fax"), program.path("FAXs/SENDBOX/out.fax"), QStringLiteral("--to"),
             QStringLiteral("5551234")});
    ASSERT_TRUE(waitFaxStatus(QStringLiteral("传真发送完毕！"), 55000))
        << faxStatuses().join('|').toStdString();
    EXPECT_EQ(receiver.finish(15000), 0) << receiver.output().toStdString();
    ASSERT_TRUE(waitFaxStatus(QStringLiteral("传真空闲中！"), 10000));
    EXPECT_FALSE(QFile::exists(program.path("FAXs/SENDBOX/out.fax")));
    ASSERT_TRUE(QFile::exists(program.path("FAXs/SENTBOX/out.fax")));
    EXPECT_EQ(pagesOf(program.path("got.fax")), pagesOf(program.path("FAXs/SENTBOX/out.fax")));
    EXPECT_EQ(program.app().value("fax").toObject().value("lineTask").toInt(), 0);
}

} // namespace
