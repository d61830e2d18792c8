// Faxes handed over from the desktop: a file to show, a file to send.
#include "app/DesktopFax.h"
#include "app/AppFixture.h"
#include "app/AppWindows.h"
#include "app/SingleInstance.h"
#include "fax/FaxPages.h"
#include "fax/TiffInterchange.h"
#include "fax/engine/TApdSendFax.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxmainfrm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace tollvane;
using tollvane::testing::MainWindowTest;
using tollvane::testing::MessageBoxAnswerer;

namespace {

TEST(DesktopFaxArguments, FilesToShowAndToSend)
{
    struct Case {
        QStringList arguments;
        std::optional<app::DesktopFaxRequest> want;
    };
    const auto show = [](const char *f) { return app::DesktopFaxRequest{QString::fromUtf8(f), false, {}}; };
    const std::vector<Case> cases = {
        {{"tollvane"}, std::nullopt},
        {{"tollvane", "--home", "/tmp/h", "tel:123", "--dial", "55"}, std::nullopt},
        {{"tollvane", "a.fax"}, show("/start/a.fax")},
        {{"tollvane", "/x/传真.FAX"}, show("/x/传真.FAX")},
        {{"tollvane", "file:///x/y%20z.tif"}, show("/x/y z.tif")},
        {{"tollvane", "--send-fax", "s.fax", "--to", "5551234"},
         app::DesktopFaxRequest{"/start/s.fax", true, "5551234"}},
        {{"tollvane", "--to", "", "--send-fax", "/s.tif"}, app::DesktopFaxRequest{"/s.tif", true, ""}},
        {{"tollvane", "--send-fax", "s.fax"}, show("/start/s.fax")}, // no number: shown only
        {{"tollvane", "--home", "h", "--receive-fax"}, app::DesktopFaxRequest{{}, false, {}, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto got = app::faxRequestFromArguments(c.arguments, "/start");
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->file, c.want->file);
        EXPECT_EQ(got->send, c.want->send);
        EXPECT_EQ(got->to, c.want->to);
        EXPECT_EQ(got->receive, c.want->receive);
    }
}

TEST(DesktopFaxArguments, HandedOverToTheRunningProgram)
{
    tollvane::testing::WorkFolder folder;
    app::SingleInstance first(folder.path());
    ASSERT_TRUE(first.becomePrimary());
    std::vector<app::InstanceRequest> received;
    first.setReceiver([&](const app::InstanceRequest &r) { received.push_back(r); });
    const QString longPath = "/" + QString(3000, QChar(0x4F20)) + ".fax"; // 9000 bytes of UTF-8
    std::thread later([&] {
        app::SingleInstance second(folder.path());
        if (second.becomePrimary())
            return;
        app::InstanceRequest r;
        r.faxFile = longPath;
        r.sendFax = true;
        r.faxTo = "5551234";
        r.receiveFax = true;
        second.handOver(r, 3000);
    });
    QElapsedTimer t;
    t.start();
    while (received.empty() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    later.join();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].faxFile, longPath);
    EXPECT_TRUE(received[0].sendFax);
    EXPECT_EQ(received[0].faxTo, "5551234");
    EXPECT_TRUE(received[0].receiveFax);
    EXPECT_TRUE(received[0].number.isEmpty());
}

class DesktopFaxTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        m_main.reset();
        windows = std::make_unique<app::AppWindows>();
        windows->mainfrm->show();
        settle();
        workspace = static_cast<fax::ui::Tfaxmainfrm *>(windows->faxmainfrm);
    }
    void TearDown() override
    {
        windows.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<app::AppWindows> windows;
    fax::ui::Tfaxmainfrm *workspace = nullptr;
    QTemporaryDir outside;
};

TEST_F(DesktopFaxTest, AFileInABoxIsShownThereATiffIsImportedFirst)
{
    fax::test::writeFaxPages("FAXs/06190001.FAX", {{20, false, {}}, {20, false, {}}});
    app::openDesktopFax(*windows->mainfrm, *workspace,
                        {QDir::current().absoluteFilePath("FAXs/06190001.FAX")});
    EXPECT_TRUE(workspace->isVisible());
    EXPECT_EQ(windows->mainfrm->CallMode, app::cmReleased);
    EXPECT_EQ(workspace->ComboBox1->currentIndex(), fax::ui::fbReceived);
    EXPECT_EQ(workspace->FaxViewer1->FileName(), "FAXs/06190001.FAX");
    EXPECT_EQ(workspace->FaxViewer1->PageTotal(), 2);

    const QString tiff = outside.filePath("scan one.tif");
    fax::test::writeFaxPages(outside.filePath("src.fax"), {{30, true, {QRect(0, 0, 40, 5)}}});
    fax::faxToTiff(outside.filePath("src.fax"), tiff);
    for (const char *want : {"FAXs/SENDBOX/scan one.fax", "FAXs/SENDBOX/scan one-2.fax"}) {
        app::openDesktopFax(*windows->mainfrm, *workspace, {tiff});
        EXPECT_TRUE(QFile::exists(want)) << want;
        EXPECT_EQ(workspace->ComboBox1->currentIndex(), fax::ui::fbUnsent);
        EXPECT_EQ(workspace->FaxViewer1->FileName(), QString::fromUtf8(want));
    }
    EXPECT_TRUE(QFile::exists(tiff));
}

TEST_F(DesktopFaxTest, AFileFromOutsideIsSentFromTheUnsentBox)
{
    const QString source = outside.filePath("note.fax");
    fax::test::writeFaxPages(source, {{20, false, {}}});
    app::openDesktopFax(*windows->mainfrm, *workspace, {source, true, "5551234"});
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(workspace->SendingFile, "FAXs/SENDBOX/note.fax");
    EXPECT_TRUE(workspace->MoveWhenSent);
    fax::ui::Tfaxsendfrm *send = workspace->faxsendfrm();
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isVisible());
    EXPECT_EQ(send->Edit1->text(), "5551234");
    EXPECT_FALSE(send->Button1->isEnabled()); // pressed
    EXPECT_EQ(workspace->ApdSendFax1->PhoneNumber, "5551234");
    workspace->faxsendButton2Click();
}

TEST_F(DesktopFaxTest, AMissingOrForeignFileIsReported)
{
    MessageBoxAnswerer answerer;
    EXPECT_THROW(app::openDesktopFax(*windows->mainfrm, *workspace, {outside.filePath("gone.fax")}),
                 std::exception);
    QFile junk(outside.filePath("junk.fax"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("hello");
    junk.close();
    app::openDesktopFax(*windows->mainfrm, *workspace, {junk.fileName()});
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_TRUE(answerer.texts[0].startsWith("打开文件时出错 "));
}

} // namespace
