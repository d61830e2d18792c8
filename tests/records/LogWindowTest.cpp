#include "records/ui/LogWindow.h"

#include "platform/Gbk.h"
#include "records/CallLog.h"
#include "records/WorkFolder.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tollvane;
using namespace tollvane::records;
using tollvane::testing::WorkFolder;

namespace {

QByteArray fileOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += gbk::encode(line) + "\r\n";
    return bytes;
}

class LogWindowTest : public ::testing::Test {
protected:
    WorkFolder m_folder;
};

TEST_F(LogWindowTest, CaptionsAndFiles)
{
    Tlogfrm in;
    Toutlogfrm out;
    EXPECT_EQ(in.windowTitle(), QStringLiteral("来电日志信息"));
    EXPECT_EQ(in.fileName(), QStringLiteral("phoneset.rz"));
    EXPECT_EQ(out.windowTitle(), QStringLiteral("去电日志信息"));
    EXPECT_EQ(out.fileName(), QStringLiteral("phoneout.rz"));
    QStringList items;
    for (QAction *a : in.logpop->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"全选", "删除", "保存", "返回"}));
    EXPECT_EQ(in.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(LogWindowTest, ListIsSortedByTextNotByTime)
{
    // PRC dates and times have no leading zeros, so text order differs from time order.
    const QStringList file = {
        QStringLiteral("[2005-9-30 8:00:00]-[张三]-[1]"),
        QStringLiteral("[2005-10-1 8:00:00]-[李四]-[2]"),
        QStringLiteral("[2005-9-30 9:15:00]-[]-[3]"),
        QStringLiteral("[2005-9-30 10:15:00]-[新号码]-[4]"),
    };
    WorkFolder::write(kIncomingLogFile, fileOf(file));
    Tlogfrm window;
    window.show();
    EXPECT_EQ(window.lines(), (QStringList{
                                  QStringLiteral("[2005-10-1 8:00:00]-[李四]-[2]"),
                                  QStringLiteral("[2005-9-30 10:15:00]-[新号码]-[4]"),
                                  QStringLiteral("[2005-9-30 8:00:00]-[张三]-[1]"),
                                  QStringLiteral("[2005-9-30 9:15:00]-[]-[3]"),
                              }));
}

TEST_F(LogWindowTest, MissingFileShowsEmptyList)
{
    Toutlogfrm window;
    window.ListBox1->addItem(QStringLiteral("stale"));
    window.show();
    EXPECT_EQ(window.ListBox1->count(), 0);
}

TEST_F(LogWindowTest, EachShowTakesAFreshSnapshot)
{
    WorkFolder::write(kOutgoingLogFile, fileOf({"a"}));
    Toutlogfrm window;
    window.show();
    WorkFolder::write(kOutgoingLogFile, fileOf({"a", "b"}));
    // Lines written while the window is open stay out of it ...
    EXPECT_EQ(window.lines(), QStringList{"a"});
    window.ReturnClick();
    EXPECT_FALSE(window.isVisible());
    // ... until it is shown again.
    window.show();
    EXPECT_EQ(window.lines(), (QStringList{"a", "b"}));
}

TEST_F(LogWindowTest, DeleteChangesTheFileOnlyWhenSaved)
{
    const QByteArray original = fileOf({"c", "a", "b"});
    WorkFolder::write(kOutgoingLogFile, original);
    Toutlogfrm window;
    window.show();

    // Nothing selected: nothing removed.
    window.ListBox1->clearSelection();
    window.DeleteClick();
    EXPECT_EQ(window.lines(), (QStringList{"a", "b", "c"}));

    window.ListBox1->item(0)->setSelected(true);
    window.ListBox1->item(2)->setSelected(true);
    window.DeleteClick();
    EXPECT_EQ(window.lines(), QStringList{"b"});
    EXPECT_EQ(WorkFolder::read(kOutgoingLogFile), original);

    window.SaveClick();
    EXPECT_EQ(WorkFolder::read(kOutgoingLogFile), fileOf({"b"}));
}

TEST_F(LogWindowTest, SaveWritesSortedOrderAndDropsLinesLoggedAfterShowing)
{
    WorkFolder::write(kIncomingLogFile, fileOf({"z", "m"}));
    Tlogfrm window;
    window.show();
    WorkFolder::write(kIncomingLogFile, fileOf({"z", "m", "later"}));
    window.SaveClick();
    EXPECT_EQ(WorkFolder::read(kIncomingLogFile), fileOf({"m", "z"}));
}

TEST_F(LogWindowTest, SelectAllThenDeleteAndSaveLeavesAnEmptyFile)
{
    WorkFolder::write(kIncomingLogFile, fileOf({"1", "2", "3"}));
    Tlogfrm window;
    window.show();
    window.selectAllItem->trigger();
    EXPECT_EQ(window.ListBox1->selectedItems().size(), 3);
    window.deleteItem->trigger();
    window.saveItem->trigger();
    EXPECT_TRUE(QFile::exists(kIncomingLogFile));
    EXPECT_TRUE(WorkFolder::read(kIncomingLogFile).isEmpty());
}

TEST_F(LogWindowTest, RightButtonOpensThePopupMenu)
{
    WorkFolder::write(kIncomingLogFile, fileOf({"1"}));
    Tlogfrm window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(window.ListBox1->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(window.logpop->isVisible());
    window.logpop->hide();
}

} // namespace
