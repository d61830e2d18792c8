#include "records/ui/LogWindow.h"

#include "platform/Gbk.h"
#include "records/CallLog.h"
#include "records/WorkFolder.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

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

void select(LogWindow &window, int row)
{
    window.ListBox1->selectionModel()->select(window.lineModel->index(row), QItemSelectionModel::Select);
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
    WorkFolder::write(kOutgoingLogFile, fileOf({"stale"}));
    Toutlogfrm window;
    window.show();
    window.hide();
    QFile::remove(kOutgoingLogFile);
    window.show();
    EXPECT_EQ(window.lineModel->rowCount(), 0);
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

    select(window, 0);
    select(window, 2);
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
    EXPECT_EQ(window.ListBox1->selectionModel()->selectedRows().size(), 3);
    window.deleteItem->trigger();
    window.saveItem->trigger();
    EXPECT_TRUE(QFile::exists(kIncomingLogFile));
    EXPECT_TRUE(WorkFolder::read(kIncomingLogFile).isEmpty());
}

TEST_F(LogWindowTest, LargeLogLoadsWhileEventsGoOnAndTheMenuWaits)
{
    QStringList file;
    for (int i = 0; i < 60000; ++i)
        file << QStringLiteral("[2026-%1-%2 9:00:00]-[张三]-[%3]").arg(i % 12 + 1).arg(i % 28 + 1).arg(i);
    const QByteArray bytes = fileOf(file);
    ASSERT_GT(bytes.size(), 2 * 1024 * 1024);
    WorkFolder::write(kIncomingLogFile, bytes);
    Tlogfrm window;
    // Stands for a call event arriving while the log loads: it is handled, and a save
    // asked for meanwhile leaves the file alone.
    bool handled = false;
    bool wasLoading = false;
    QTimer::singleShot(0, [&] {
        handled = true;
        wasLoading = window.loading();
        window.saveItem->trigger();
        window.deleteItem->trigger();
    });
    window.show();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(wasLoading);
    EXPECT_FALSE(window.loading());
    EXPECT_TRUE(window.ListBox1->isEnabled());
    EXPECT_EQ(WorkFolder::read(kIncomingLogFile), bytes);
    std::sort(file.begin(), file.end());
    EXPECT_EQ(window.lines(), file);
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
