#include "app/AppFixture.h"

#include "contacts/ui/ContactListView.h"
#include "contacts/ui/ReportList.h"
#include "platform/Gbk.h"
#include "records/ContactFixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace tollvane;
using tollvane::testing::contactBytes;
using tollvane::testing::MainWindowTest;
using tollvane::testing::WorkFolder;

namespace {

QStringList column(const QAbstractItemView *list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        texts << list->model()->index(i, c).data().toString();
    return texts;
}

QStringList column(const QTreeWidget *list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

class PanesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        WorkFolder::write(QStringLiteral("phoneset.ini"),
                          gbk::encode(QStringLiteral("[depart]\r\npart0=家人\r\npart1=同事\r\n")));
        WorkFolder::write(
            QStringLiteral("kqd2005.txl"),
            contactBytes(QStringLiteral("王五"), QStringLiteral("同事"), QStringLiteral("222"),
                         QStringLiteral("13922222222"), QStringLiteral("楼下")) +
                contactBytes(QStringLiteral("张三"), QStringLiteral("家人"), QStringLiteral("111")) +
                contactBytes(QStringLiteral("李四"), QStringLiteral("家人"), QStringLiteral("333")));
    }

    // Selects the tree node with this text.
    void selectGroup(app::Tmainfrm &w, const QString &group)
    {
        const auto found = w.TreeView1->findItems(group, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << group.toStdString();
        w.TreeView1->setCurrentItem(found.first());
    }
    // Selects the contact row with this name.
    void selectContact(app::Tmainfrm &w, const QString &name)
    {
        for (int i = 0; i < w.ListView1->rowCount(); ++i)
            if (w.ListView1->rows()->name(i) == name)
                return w.ListView1->selectRow(i);
        ADD_FAILURE() << "no contact " << name.toStdString();
    }
};

TEST_F(PanesTest, GroupTreeFillsTheContactListSortedByName)
{
    app::Tmainfrm &w = createMain();
    EXPECT_EQ(w.ListView1->model()->headerData(0, Qt::Horizontal), QStringLiteral("  姓    名"));
    EXPECT_EQ(w.ListView1->model()->headerData(1, Qt::Horizontal), QStringLiteral("备注信息"));
    EXPECT_EQ(w.ListView2->headerItem()->text(0), QStringLiteral("类  别"));
    EXPECT_EQ(w.ListView2->headerItem()->text(1), QStringLiteral("号  码"));

    const struct {
        const char *group;
        QStringList names;
    } cases[] = {
        // Chinese (China) order: by pinyin, li < wang < zhang, not by file order.
        {"所有号码", {"李四", "王五", "张三"}},
        {"家人", {"李四", "张三"}},
        {"同事", {"王五"}},
        {"分组标签", {}},
    };
    for (const auto &c : cases) {
        selectGroup(w, QString::fromUtf8(c.group));
        EXPECT_EQ(column(w.ListView1, 0), c.names) << c.group;
    }
    selectGroup(w, QStringLiteral("同事"));
    EXPECT_EQ(column(w.ListView1, 1), QStringList{QStringLiteral("楼下")});
}

TEST_F(PanesTest, AClickOnTheChosenGroupShowsWhatTheAddressBookSavedSince)
{
    app::Tmainfrm &w = showMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto node = w.TreeView1->findItems(QStringLiteral("家人"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(node.size(), 1);
    w.TreeView1->expandAll();
    const QPoint at = w.TreeView1->visualItemRect(node.first()).center();
    // The press changes the selection and fills; the click of the same press adds nothing.
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(column(w.ListView1, 0), (QStringList{"李四", "张三"}));

    // A save writes a new file in place of the old one: the next click shows it.
    WorkFolder::write(QStringLiteral("kqd2005.new"),
                      contactBytes(QStringLiteral("赵六"), QStringLiteral("家人"), QStringLiteral("444")));
    ASSERT_TRUE(QFile::remove(QStringLiteral("kqd2005.txl")));
    ASSERT_TRUE(QFile::rename(QStringLiteral("kqd2005.new"), QStringLiteral("kqd2005.txl")));
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(column(w.ListView1, 0), QStringList{QStringLiteral("赵六")});
}

TEST_F(PanesTest, ContactAndNumberFollowTheSelectionUnlessAnOutgoingCallRuns)
{
    const struct {
        int callMode;
        bool follows;
    } cases[] = {{app::cmAnswered, true},
                 {app::cmDialing, false},
                 {app::cmOutgoingConnected, false},
                 {app::cmWaiting, true},
                 {app::cmReleased, true}};
    for (const auto &c : cases) {
        app::Tmainfrm &w = createMain();
        selectGroup(w, QStringLiteral("所有号码"));
        w.Edit1->setText(QStringLiteral("typed"));
        w.pp->setText(QStringLiteral("before"));
        w.CallMode = c.callMode;

        selectContact(w, QStringLiteral("王五"));
        if (c.follows) {
            EXPECT_EQ(w.pp->text(), QStringLiteral("王五")) << c.callMode;
            EXPECT_EQ(column(w.ListView2, 0),
                      (QStringList{"固定电话", "办公电话", "手机号一", "手机号二", "小 灵 通"}))
                << c.callMode;
            EXPECT_EQ(column(w.ListView2, 1), (QStringList{"222", "", "13922222222", "", ""})) << c.callMode;
            w.ListView2->setCurrentItem(w.ListView2->topLevelItem(2));
            EXPECT_EQ(w.Edit1->text(), QStringLiteral("13922222222")) << c.callMode;
        } else {
            EXPECT_EQ(w.pp->text(), QStringLiteral("before")) << c.callMode;
            EXPECT_EQ(w.ListView2->topLevelItemCount(), 0) << c.callMode;
            EXPECT_EQ(w.Edit1->text(), QStringLiteral("typed")) << c.callMode;
        }
    }
}

TEST_F(PanesTest, NumberListIgnoresClicksDuringAnOutgoingCall)
{
    app::Tmainfrm &w = showMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    selectGroup(w, QStringLiteral("所有号码"));
    selectContact(w, QStringLiteral("张三"));
    ASSERT_EQ(w.ListView2->topLevelItemCount(), 5);
    w.ListView2->setCurrentItem(w.ListView2->topLevelItem(0));
    ASSERT_EQ(w.Edit1->text(), QStringLiteral("111"));

    w.CallMode = app::cmDialing;
    w.Edit1->setText(QStringLiteral("dialled"));
    const QRect row = w.ListView2->visualItemRect(w.ListView2->topLevelItem(0));
    QTest::mouseClick(w.ListView2->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("dialled"));
    w.CallMode = app::cmAnswered;
    QTest::mouseClick(w.ListView2->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("111"));
}

TEST_F(PanesTest, RightButtonOnTheContactListOpensTheRecordsMenu)
{
    app::Tmainfrm &w = showMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList items;
    for (QAction *a : w.ppp->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"呼入记录", "呼出记录"}));
    EXPECT_FALSE(w.ppp->isVisible());
    QTest::mousePress(w.ListView1->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(w.ppp->isVisible());
    w.ppp->hide();
}

TEST_F(PanesTest, RecordsMenuAndNumberBoxOpenTheirWindows)
{
    app::Tmainfrm &w = showMain();
    QWidget incoming, outgoing, search;
    app::MainWindowLinks links;
    links.logfrm = &incoming;
    links.outlogfrm = &outgoing;
    links.findfrm = &search;
    w.setLinks(links);
    w.inRecordsItem->trigger();
    EXPECT_TRUE(incoming.isVisible());
    EXPECT_FALSE(outgoing.isVisible());
    w.outRecordsItem->trigger();
    EXPECT_TRUE(outgoing.isVisible());
    QTest::mouseDClick(w.Edit1, Qt::LeftButton);
    EXPECT_TRUE(search.isVisible());
}

// The panes are built in two steps; the window must still read, and tab, top to bottom
// and left to right, then along the toolbar, starting in the number box.
TEST_F(PanesTest, PanesReadAndTabInWindowOrder)
{
    app::Tmainfrm &w = showMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_LT(w.GroupBox1->geometry().bottom(), w.TreeView1->geometry().top());
    EXPECT_LT(w.TreeView1->geometry().bottom(), w.GroupBox2->geometry().top());
    EXPECT_LT(w.ListView2->geometry().bottom(), w.pp->geometry().top());
    EXPECT_EQ(w.ListView1->header()->sectionSize(0), 100);
    EXPECT_EQ(w.ListView2->header()->sectionSize(0), 65);

    EXPECT_EQ(w.focusWidget(), w.Edit1);
    QStringList chain{w.Edit1->objectName()};
    for (QWidget *next = w.Edit1->nextInFocusChain(); next != w.Edit1; next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus)
            chain << next->objectName();
    const QStringList expected{"Edit1",       "TreeView1",    "Edit2",       "ListView1",    "ListView2",
                               "ToolButton1", "ToolButton2",  "cmdrec",      "ToolButton3",  "ToolButton8",
                               "ToolButton4", "ToolButton16", "ToolButton7", "ToolButton17", "ToolButton6",
                               "ToolButton5", "ToolButton14", "ToolButton10"};
    EXPECT_EQ(chain, expected);
}

} // namespace
