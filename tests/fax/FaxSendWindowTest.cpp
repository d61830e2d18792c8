#include "fax/FaxWorkspaceFixture.h"

#include "fax/engine/TApdSendFax.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tollvane;
using tollvane::testing::WorkspaceTest;

namespace {

class SendTest : public WorkspaceTest {
protected:
    // Opens `path` from its box and chooses "发送" in the viewer's menu.
    void sendFrom(int box, const QString &name)
    {
        chooseBox(box);
        clickEntry(name);
        w->FaxViewer1ContextMenu(QPoint(5, 5));
        EXPECT_TRUE(w->SendItem->isEnabled());
        w->PopupMenu2->hide();
        w->SendItem->trigger();
    }
    void log(fax::TFaxLogCode code) { w->ApdSendFax1->OnFaxLog(w->ApdSendFax1, code); }
};

TEST_F(SendTest, WindowAsDesigned)
{
    EXPECT_EQ(send->windowTitle(), QStringLiteral("发送传真"));
    EXPECT_EQ(send->size(), QSize(318, 166));
    EXPECT_EQ(send->font().pixelSize(), 13);
    EXPECT_EQ(send->Label1->text(), QStringLiteral("传真号码："));
    EXPECT_EQ(send->Label2->text(), QStringLiteral("本机号码："));
    EXPECT_EQ(send->Button1->text(), QStringLiteral("发送"));
    EXPECT_EQ(send->Button2->text(), QStringLiteral("挂断"));
    EXPECT_EQ(send->Label3->text(), QStringLiteral("传真总页数："));
    EXPECT_EQ(send->Label6->text(), QStringLiteral("正发送页面："));
    EXPECT_EQ(send->ProgressBar1->maximum(), 100);
    EXPECT_EQ(w->ApdSendFax1->ModemInit, QStringLiteral("ATE1Q0V1X4S0=0S2=43"));
    EXPECT_EQ(w->ApdSendFax1->DialAttempts, 1);
    EXPECT_EQ(w->ApdSendFax1->ComPort, w->ApdComPort1);
}

TEST_F(SendTest, SendIsOfferedOnlyWithAFileOpen)
{
    w->FaxViewer1ContextMenu(QPoint(5, 5));
    EXPECT_FALSE(w->SendItem->isEnabled());
    w->PopupMenu2->hide();
}

TEST_F(SendTest, OnlyAnUnsentFileMovesAndOnlyAfterSuccess)
{
    const struct {
        int box;
        const char *file;
        bool moves;
    } cases[] = {
        {fax::ui::fbUnsent, "FAXs/SENDBOX/u.fax", true},
        {fax::ui::fbSent, "FAXs/SENTBOX/s.fax", false},
        {fax::ui::fbReceived, "FAXs/r.fax", false},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.file);
        fax(path);
        sendFrom(c.box, QFileInfo(path).fileName());
        EXPECT_EQ(w->MoveWhenSent, c.moves) << c.file;
        EXPECT_EQ(w->SendingFile, path);
        EXPECT_EQ(w->ApdSendFax1->FaxFile, path);
        EXPECT_TRUE(send->isVisible());
        // A failed transmission, and codes other than 2, leave every file where it is.
        for (auto code : {fax::lfaxTransmitStart, fax::lfaxTransmitFail})
            log(code);
        EXPECT_TRUE(QFile::exists(path)) << c.file;
        // The user may look at other files meanwhile: the one sent still moves.
        w->CloseFaxPage();
        log(fax::lfaxTransmitOk);
        EXPECT_EQ(w->status(), QStringLiteral("传真发送完毕！"));
        EXPECT_EQ(QFile::exists(path), !c.moves) << c.file;
        EXPECT_EQ(QFile::exists("FAXs/SENTBOX/" + QFileInfo(path).fileName()),
                  c.moves || c.box == fax::ui::fbSent);
        send->hide();
    }
}

TEST_F(SendTest, ANameAlreadySentKeepsTheFileInTheUnsentBox)
{
    fax(QStringLiteral("FAXs/SENDBOX/u.fax"));
    tollvane::testing::WorkFolder::write("FAXs/SENTBOX/u.fax", "earlier");
    sendFrom(fax::ui::fbUnsent, QStringLiteral("u.fax"));
    log(fax::lfaxTransmitOk);
    EXPECT_TRUE(QFile::exists("FAXs/SENDBOX/u.fax"));
    EXPECT_EQ(tollvane::testing::WorkFolder::read("FAXs/SENTBOX/u.fax"), "earlier");
}

TEST_F(SendTest, SendButtonHandsTheNumbersOverAndOpensTheLine)
{
    mainLine->SetSelectedDevice(QStringLiteral("Scripted Line 1"));
    w->show();
    fax(QStringLiteral("FAXs/SENDBOX/u.fax"));
    sendFrom(fax::ui::fbUnsent, QStringLiteral("u.fax"));
    EXPECT_TRUE(send->Edit1->text().isEmpty());
    send->Edit1->setText(QStringLiteral("5551234"));
    const QString own = QStringLiteral("0123456789ABCDEFGHIJKLMNO"); // 25 characters
    send->Edit2->setText(own);
    send->Button1->click();
    EXPECT_FALSE(send->Button1->isEnabled());
    EXPECT_EQ(w->ApdSendFax1->StationID(), own.left(20));
    EXPECT_EQ(w->ApdSendFax1->PhoneNumber, QStringLiteral("5551234"));
    EXPECT_EQ(w->LineTask, 0);
    // The port closing gives the button back.
    w->ApdTapiDevice1TapiPortClose();
    EXPECT_TRUE(send->Button1->isEnabled());
    EXPECT_TRUE(w->ToolButton10->isEnabled());
    send->Button2->click(); // hang up with nothing running: no error
    EXPECT_TRUE(lines.errors.isEmpty()) << lines.errors.join('\n').toStdString();

    // Opened again: the number is asked for anew, the own number stays.
    send->hide();
    w->SendItem->trigger();
    EXPECT_TRUE(send->Edit1->text().isEmpty());
    EXPECT_EQ(send->Edit2->text(), own);
}

TEST_F(SendTest, TheNumberIsTypedAtOnceAndEnterSends)
{
    mainLine->SetSelectedDevice(QStringLiteral("Scripted Line 1"));
    w->show();
    fax(QStringLiteral("FAXs/SENDBOX/u.fax"));
    sendFrom(fax::ui::fbUnsent, QStringLiteral("u.fax"));
    send->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(send.get()));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(send->Edit1));
    QTest::keyClicks(send->Edit1, QStringLiteral("5551234"));
    QTest::keyClick(send->Edit1, Qt::Key_Return);
    EXPECT_FALSE(send->Button1->isEnabled());
    EXPECT_EQ(w->ApdSendFax1->PhoneNumber, QStringLiteral("5551234"));
    // While the send runs, Enter starts nothing more.
    send->Edit1->setText(QStringLiteral("5550000"));
    QTest::keyClick(send->Edit2, Qt::Key_Return);
    EXPECT_EQ(w->ApdSendFax1->PhoneNumber, QStringLiteral("5551234"));
    w->ApdTapiDevice1TapiPortClose();
    QTest::keyClick(send->Edit2, Qt::Key_Enter);
    EXPECT_EQ(w->ApdSendFax1->PhoneNumber, QStringLiteral("5550000"));
    w->ApdTapiDevice1TapiPortClose();
}

TEST_F(SendTest, EndOfASendBringsTheWorkspaceBackToIdle)
{
    for (bool failed : {false, true}) {
        w->LineTask = 1;
        if (failed)
            w->ApdSendFax1->OnFaxError(w->ApdSendFax1, fax::ecFaxBusy);
        else
            w->ApdSendFax1->OnFaxFinish(w->ApdSendFax1, 0);
        EXPECT_EQ(w->LineTask, 0);
        EXPECT_TRUE(w->Timer2->isActive());
        w->Timer2Timer();
        EXPECT_EQ(w->status(), QStringLiteral("传真空闲中！"));
    }
}

} // namespace
