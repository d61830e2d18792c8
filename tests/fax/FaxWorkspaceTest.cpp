#include "fax/FaxWorkspaceFixture.h"

#include "fax/engine/TApdReceiveFax.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QToolButton>

using namespace tollvane;
using tollvane::testing::DialogAnswerer;
using tollvane::testing::WorkFolder;
using tollvane::testing::WorkspaceTest;

namespace {

TEST_F(WorkspaceTest, WindowAsDesigned)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("模拟传真机——收、发、阅模块"));
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->font().pixelSize(), 12);
    EXPECT_EQ(w->ComboBox1->count(), 3);
    EXPECT_EQ(w->ComboBox1->itemText(0), QStringLiteral("未发传真"));
    EXPECT_EQ(w->ComboBox1->itemText(1), QStringLiteral("已发传真"));
    EXPECT_EQ(w->ComboBox1->itemText(2), QStringLiteral("收到传真"));
    EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
    const std::pair<QToolButton *, const char *> row1[] = {
        {w->ToolButton12, "<<前页"}, {w->ToolButton13, "后页>>"}, {w->ToolButton1, "放 大"},
        {w->ToolButton2, "缩 小"},   {w->ToolButton3, "缩 放"},   {w->ToolButton4, "旋 转"},
        {w->ToolButton14, "关闭页"}};
    const std::pair<QToolButton *, const char *> row2[] = {
        {w->ToolButton10, "接 收"},     {w->ToolButton15, "挂 断"},   {w->ToolButton17, "转 换"},
        {w->ToolButton18, "制 作"},     {w->ToolButton5, "打印设置"}, {w->ToolButton6, "直接打印"},
        {w->ToolButton16, "返回主程序"}};
    for (auto [b, caption] : row1) {
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
        EXPECT_EQ(b->parentWidget(), static_cast<QWidget *>(w->ToolBar1)) << caption;
    }
    for (auto [b, caption] : row2) {
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
        EXPECT_EQ(b->parentWidget(), static_cast<QWidget *>(w->ToolBar2)) << caption;
    }
    EXPECT_EQ(w->Timer1->interval(), 10);
    EXPECT_EQ(w->Timer2->interval(), 1000);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Panel3->isVisible());
    EXPECT_FALSE(w->ApdTapiDevice1->EnableVoice());
    EXPECT_EQ(w->ApdTapiDevice1->ComPort(), w->ApdComPort1);
    EXPECT_FALSE(w->ApdComPort1->AutoOpen);
    EXPECT_EQ(w->ApdComPort1->TapiMode, line::tmOn);
    EXPECT_EQ(w->ApdComPort1->InSize, 8192);
    EXPECT_EQ(w->ApdComPort1->OutSize, 8192);
    EXPECT_EQ(w->ApdComPort1->HWFlowOptions, unsigned(line::hwfUseRTS | line::hwfRequireCTS));
    EXPECT_EQ(w->ApdComPort1->BufferFull, 7372);
    EXPECT_EQ(w->ApdComPort1->BufferResume, 819);
    EXPECT_EQ(w->ApdReceiveFax1->DestinationDir, QStringLiteral("FAXs"));
    EXPECT_EQ(w->ApdReceiveFax1->FaxNameMode, fax::fnMonthDay);
    EXPECT_TRUE(w->ApdReceiveFax1->OneFax);
    EXPECT_EQ(w->FaxViewer1->AutoScaleMode(), fax::ui::asHalfWidth);
    EXPECT_FALSE(w->FaxViewer1->Scaling());
}

TEST_F(WorkspaceTest, ZoomStepsLimitsAndMarks)
{
    fax(QStringLiteral("FAXs/SENDBOX/a.fax"));
    w->ComboBox1Click();
    clickEntry(QStringLiteral("a.fax"));
    EXPECT_EQ(w->ZoomPercent, 100);
    const auto checked = [this] {
        QStringList marks;
        for (QAction *a : w->zoomItems)
            if (a->isChecked())
                marks << a->text();
        return marks;
    };
    EXPECT_EQ(checked(), QStringList{"100%"});
    // Up in steps of 25 to 400, then only a beep.
    for (int want = 125; want <= 400; want += 25) {
        w->ToolButton1->click();
        EXPECT_EQ(w->ZoomPercent, want);
    }
    EXPECT_EQ(checked(), QStringList{"400%"});
    EXPECT_TRUE(w->FaxViewer1->Scaling());
    EXPECT_EQ(w->FaxViewer1->HorizMult(), 400);
    EXPECT_EQ(w->FaxViewer1->VertDiv(), 100);
    w->ToolButton1->click();
    EXPECT_EQ(w->ZoomPercent, 400);
    EXPECT_EQ(beeps, 1);
    w->ToolButton2->click();
    EXPECT_EQ(w->ZoomPercent, 375);
    EXPECT_TRUE(checked().isEmpty()); // no entry for 375
    // "25%", then down beeps and up gives 50.
    w->zoomItems[0]->trigger();
    EXPECT_EQ(w->ZoomPercent, 25);
    EXPECT_EQ(checked(), QStringList{"25%"});
    w->ToolButton2->click();
    EXPECT_EQ(w->ZoomPercent, 25);
    EXPECT_EQ(beeps, 2);
    w->ToolButton1->click();
    EXPECT_EQ(w->ZoomPercent, 50);
    w->zoomItems[3]->trigger();
    EXPECT_FALSE(w->FaxViewer1->Scaling());
    // Showing a file starts at 100 %, unscaled.
    w->zoomItems[4]->trigger();
    clickEntry(QStringLiteral("a.fax"));
    EXPECT_EQ(w->ZoomPercent, 100);
    EXPECT_FALSE(w->FaxViewer1->Scaling());
    EXPECT_EQ(w->FaxViewer1->HorizMult(), 1);
    EXPECT_EQ(checked(), QStringList{"100%"});
}

TEST_F(WorkspaceTest, TurnsAndPagesWithTheirStatus)
{
    fax(QStringLiteral("FAXs/SENDBOX/a.fax"), 3);
    w->ComboBox1Click();
    clickEntry(QStringLiteral("a.fax"));
    EXPECT_EQ(w->status(), QStringLiteral("  查看页 1 到 3 传真文件: a.fax"));
    w->ToolButton12->click(); // nothing before page 1
    EXPECT_EQ(w->FaxViewer1->CurrentPageNo(), 1);
    w->ToolButton13->click();
    EXPECT_EQ(w->status(), QStringLiteral("  查看页 2 总 3 传真文件 FAXs/SENDBOX/a.fax"));
    w->ToolButton13->click();
    w->ToolButton13->click(); // nothing after the last
    EXPECT_EQ(w->FaxViewer1->CurrentPageNo(), 3);
    w->rotateItems[3]->trigger();
    EXPECT_EQ(w->FaxViewer1->Rotation(), 3);
    EXPECT_TRUE(w->rotateItems[3]->isChecked());
    EXPECT_FALSE(w->rotateItems[0]->isChecked());
    // Another file shows unrotated; the marks stay.
    clickEntry(QStringLiteral("a.fax"));
    EXPECT_EQ(w->FaxViewer1->Rotation(), 0);
    EXPECT_TRUE(w->rotateItems[3]->isChecked());
    w->ToolButton14->click();
    EXPECT_EQ(w->status(), QStringLiteral(" 未载入传真文件页"));
    EXPECT_TRUE(w->FaxViewer1->FileName().isEmpty());
}

TEST_F(WorkspaceTest, ReceivedBoxListsOnlyFaxFilesDirectlyInFaxs)
{
    for (const char *name : {"FAXs/06190001.FAX", "FAXs/b.fax", "FAXs/c.Fax", "FAXs/d.txt",
                             "FAXs/SENDBOX/e.fax", "FAXs/SENTBOX/f.FAX"})
        fax(QString::fromLatin1(name));
    const struct {
        int box;
        QStringList want;
    } cases[] = {
        {fax::ui::fbReceived, {"06190001.FAX", "b.fax", "c.Fax"}},
        {fax::ui::fbUnsent, {"e.fax"}},
        {fax::ui::fbSent, {"f.FAX"}},
    };
    for (const auto &c : cases) {
        chooseBox(c.box);
        QStringList got = listed();
        got.sort();
        EXPECT_EQ(got, c.want) << c.box;
    }
}

TEST_F(WorkspaceTest, RenameTakesANameInTheSameBox)
{
    fax(QStringLiteral("FAXs/SENDBOX/x.fax"));
    fax(QStringLiteral("FAXs/SENDBOX/y.fax"));
    w->ComboBox1Click();
    clickEntry(QStringLiteral("y.fax"));
    const int row = w->ListBox1->currentRow();
    DialogAnswerer answerer({QStringLiteral("a")});
    w->RenameItem->trigger();
    EXPECT_EQ(answerer.prompts, QStringList{"传真文件更名：|请输入传真页新名（不加后缀）："});
    EXPECT_FALSE(QFile::exists("FAXs/SENDBOX/y.fax"));
    EXPECT_TRUE(QFile::exists("FAXs/SENDBOX/a.fax"));
    // The entry at the same place is selected and shown.
    EXPECT_EQ(w->ListBox1->currentRow(), row);
    EXPECT_EQ(w->FaxViewer1->FileName(), "FAXs/SENDBOX/" + w->ListBox1->item(row)->text());
    EXPECT_TRUE(answerer.messages.isEmpty());
}

TEST_F(WorkspaceTest, RenameRefusesPathsAndKeepsBothOnAClash)
{
    fax(QStringLiteral("FAXs/SENDBOX/x.fax"));
    WorkFolder::write("FAXs/SENDBOX/taken.fax", "other");
    w->ComboBox1Click();
    const QStringList refused = {"../x", "sub/x", "..\\x", "a\\b", "tab\there", "..", QString(QChar(0x7F))};
    for (const QString &answer : refused) {
        clickEntry(QStringLiteral("x.fax"));
        DialogAnswerer answerer({answer});
        w->RenameClick();
        EXPECT_EQ(answerer.messages.size(), 1) << answer.toStdString();
        EXPECT_TRUE(QFile::exists("FAXs/SENDBOX/x.fax")) << answer.toStdString();
    }
    EXPECT_EQ(QDir("FAXs/SENDBOX").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir("FAXs").entryList(QDir::Files).size(), 0);
    // Onto a name in use, and cancelled or empty: nothing moves, nothing is said.
    for (const QStringList &answers : {QStringList{"taken"}, QStringList{}, QStringList{""}}) {
        clickEntry(QStringLiteral("x.fax"));
        DialogAnswerer answerer(answers);
        w->RenameClick();
        EXPECT_TRUE(answerer.messages.isEmpty());
        EXPECT_TRUE(QFile::exists("FAXs/SENDBOX/x.fax"));
        EXPECT_EQ(WorkFolder::read("FAXs/SENDBOX/taken.fax"), "other");
    }
}

TEST_F(WorkspaceTest, ListMenuNeedsASelectionAndDeleteDoesNotAsk)
{
    fax(QStringLiteral("FAXs/SENDBOX/x.fax"));
    fax(QStringLiteral("FAXs/SENDBOX/y.fax"));
    w->ComboBox1Click();
    w->ListBox1ContextMenu(QPoint(10, 10));
    EXPECT_FALSE(w->RenameItem->isEnabled());
    EXPECT_FALSE(w->DeleteItem->isEnabled());
    w->PopupMenu3->hide();
    clickEntry(QStringLiteral("x.fax"));
    w->ListBox1ContextMenu(QPoint(10, 10));
    EXPECT_TRUE(w->RenameItem->isEnabled());
    EXPECT_TRUE(w->DeleteItem->isEnabled());
    w->PopupMenu3->hide();
    DialogAnswerer answerer;
    w->DeleteItem->trigger();
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_TRUE(answerer.prompts.isEmpty());
    EXPECT_FALSE(QFile::exists("FAXs/SENDBOX/x.fax"));
    EXPECT_EQ(listed(), QStringList{"y.fax"});
    EXPECT_TRUE(w->FaxViewer1->FileName().isEmpty());
    EXPECT_EQ(w->status(), QStringLiteral(" 未载入传真文件页"));
}

TEST_F(WorkspaceTest, BadFilesShowAnErrorAndStayAsTheyAre)
{
    WorkFolder::write("FAXs/SENDBOX/junk.fax", "not a fax page file at all");
    fax(QStringLiteral("FAXs/SENDBOX/cut.fax"), 2);
    // Cut short right after its first page: the second one is missing.
    QByteArray cut = WorkFolder::read("FAXs/SENDBOX/cut.fax");
    const int firstLength = int(quint8(cut[64])) | int(quint8(cut[65])) << 8;
    cut.truncate(64 + 16 + firstLength + 5);
    WorkFolder::write("FAXs/SENDBOX/cut.fax", cut);
    QDir().mkpath("FAXs/SENDBOX/folder.fax");
    w->ComboBox1Click();
    for (const char *name : {"junk.fax", "folder.fax"}) {
        DialogAnswerer answerer;
        clickEntry(QString::fromLatin1(name));
        ASSERT_EQ(answerer.messages.size(), 1) << name;
        EXPECT_EQ(answerer.messages.first(),
                  QStringLiteral("打开文件时出错 FAXs/SENDBOX/") + QString::fromLatin1(name));
        EXPECT_TRUE(w->FaxViewer1->FileName().isEmpty());
        EXPECT_EQ(w->status(), QStringLiteral(" 未载入传真文件页"));
    }
    DialogAnswerer answerer;
    clickEntry(QStringLiteral("cut.fax"));
    rendered();
    w->ToolButton13->click();
    rendered();
    EXPECT_EQ(w->status(), QStringLiteral("传真浏览页发生错误……"));
    // The workspace goes on, and nothing was touched.
    w->ToolButton12->click();
    rendered();
    EXPECT_FALSE(w->FaxViewer1->PageImage().isNull());
    EXPECT_EQ(WorkFolder::read("FAXs/SENDBOX/junk.fax"), "not a fax page file at all");
    EXPECT_EQ(WorkFolder::read("FAXs/SENDBOX/cut.fax"), cut);
    EXPECT_EQ(listed().size(), 3);
}

TEST_F(WorkspaceTest, ReceiveWithoutALineOnlyBeeps)
{
    w->show();
    ASSERT_TRUE(w->ApdTapiDevice1->SelectedDevice().isEmpty());
    const QString before = w->status();
    w->ToolButton10->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w->LineTask, 0);
    EXPECT_TRUE(w->ToolButton10->isEnabled());
    EXPECT_EQ(w->status(), before);
    EXPECT_TRUE(
        lines.provider->requests().empty() ||
        std::none_of(lines.provider->requests().begin(), lines.provider->requests().end(),
                     [](const auto &r) { return r.op == line::testing::ScriptedProvider::Op::MakeCall; }));
}

TEST_F(WorkspaceTest, ReceivingStepsShowTheirStatus)
{
    mainLine->SetSelectedDevice(QStringLiteral("Scripted Line 1"));
    w->show();
    EXPECT_EQ(w->ApdTapiDevice1->SelectedDevice(), QStringLiteral("Scripted Line 1"));
    w->ToolButton10->click();
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(w->LineTask, 1);
    EXPECT_FALSE(w->ToolButton10->isEnabled());
    EXPECT_EQ(w->status(), QStringLiteral("接收准备中……"));
    // What the receive component reports, as the engine would.
    fax::TApdReceiveFax *rx = w->ApdReceiveFax1;
    bool accept = true;
    rx->OnFaxAccept(rx, accept);
    EXPECT_TRUE(w->Panel3->isVisible());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->status(), QStringLiteral("收到传真信号，正在接收……"));
    const int x = w->Shape1->x();
    w->Timer1Timer();
    EXPECT_EQ(w->Shape1->x(), x + 10);
    rx->OnFaxLog(rx, fax::lfaxReceiveStart);
    EXPECT_TRUE(w->Timer1->isActive());
    rx->OnFaxLog(rx, fax::lfaxReceiveOk);
    EXPECT_FALSE(w->Panel3->isVisible());
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->status(), QStringLiteral("传真接收完成！"));
    rx->OnFaxFinish(rx, 0);
    EXPECT_EQ(w->status(), QStringLiteral("传真接收状态关闭！"));
    EXPECT_EQ(w->LineTask, 0);
    EXPECT_TRUE(w->Timer2->isActive());
    w->Timer2Timer();
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_EQ(w->status(), QStringLiteral("传真空闲中！"));
}

TEST_F(WorkspaceTest, BackToTheMainProgramReArmsItsLine)
{
    mainLine->SetSelectedDevice(QStringLiteral("Scripted Line 1"));
    w->show();
    ASSERT_TRUE(w->isVisible());
    w->ToolButton16->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(mainLine->EnableVoice());
    EXPECT_TRUE(waitUntil([this] { return mainLine->WaitingForCall; }, 5000))
        << lines.errors.join('\n').toStdString();
}

} // namespace
