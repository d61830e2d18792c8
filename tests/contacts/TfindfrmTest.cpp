#include "ContactTestSupport.h"

#include "contacts/ui/Tfindfrm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

using namespace tollvane::contacts;
using namespace tollvane::contacts::test;
using namespace tollvane::contacts::ui;
using Rows = std::vector<std::pair<QString, QString>>;

namespace {

class NumberSearch : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        owner = std::make_unique<QWidget>();
        owner->setGeometry(100, 100, 828, 537);
        owner->show();
        w = new Tfindfrm(owner.get());
        w->setNumberReceiver([this](const QString &n) {
            received = n;
            ++receipts;
        });
        w->show();
    }
    void TearDown() override
    {
        owner.reset();
        InTempFolder::TearDown();
    }
    void search(const QString &typed)
    {
        w->Edit1->setText(typed);
        QTest::mouseClick(w->Button1, Qt::LeftButton);
    }
    Rows shown() const
    {
        Rows rows;
        for (int i = 0; i < w->lv->rowCount(); ++i)
            rows.emplace_back(w->lv->row(i)->text(0), w->lv->row(i)->text(1));
        return rows;
    }
    void doubleClick(int row)
    {
        doubleClickAt(w->lv->viewport(), w->lv->visualItemRect(w->lv->row(row)).center());
    }

    std::unique_ptr<QWidget> owner;
    Tfindfrm *w = nullptr;
    QString received = QStringLiteral("untouched");
    int receipts = 0;
};

TEST_F(NumberSearch, TwoContactsOfTheNameGiveTenRowsGroupedByCategory)
{
    writeContacts({{"张三", "1", "2", "3", "4", "5"}, {"李四", "x"}, {"张三", "6", "", "8", "", "0"}});
    search(QStringLiteral("  张三 "));
    // Sorted by category text in pinyin order; the two contacts' rows keep file order.
    EXPECT_EQ(shown(), (Rows{{"办公电话", "2"},
                             {"办公电话", ""},
                             {"固定电话", "1"},
                             {"固定电话", "6"},
                             {"手机(联通)", "4"},
                             {"手机(联通)", ""},
                             {"手机(移动)", "3"},
                             {"手机(移动)", "8"},
                             {"小 灵 通", "5"},
                             {"小 灵 通", "0"}}));
}

TEST_F(NumberSearch, NoMatchEmptiesTheListButNothingToSearchKeepsIt)
{
    writeContacts({{"张三", "1"}, {"李四 ", "2"}});
    search(QStringLiteral("张三"));
    ASSERT_EQ(shown().size(), 5u);
    search(QStringLiteral("   "));
    EXPECT_EQ(shown().size(), 5u);
    search(QStringLiteral("李四 ")); // stored with a trailing blank: never found
    EXPECT_TRUE(shown().empty());
    search(QStringLiteral("1")); // numbers are not names
    EXPECT_TRUE(shown().empty());
}

TEST_F(NumberSearch, MissingFileKeepsTheRows)
{
    writeContacts({{"张三", "1"}});
    search(QStringLiteral("张三"));
    QFile::remove(kContactFileName);
    search(QStringLiteral("李四"));
    EXPECT_EQ(shown().size(), 5u);
}

TEST_F(NumberSearch, EnterInTheBoxSearches)
{
    writeContacts({{"张三", "1"}});
    w->Edit1->setText(QStringLiteral("张三"));
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    EXPECT_EQ(shown().size(), 5u);
}

TEST_F(NumberSearch, DoubleClickHandsTheNumberOverAndCloses)
{
    writeContacts({{"张三", "62345678"}});
    search(QStringLiteral("张三"));
    doubleClick(1); // 固定电话, after 办公电话
    EXPECT_EQ(received, QStringLiteral("62345678"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(NumberSearch, AnEmptyNumberEmptiesTheNumberBox)
{
    writeContacts({{"张三", "62345678"}});
    search(QStringLiteral("张三"));
    doubleClick(0); // 办公电话, empty
    EXPECT_EQ(receipts, 1);
    EXPECT_EQ(received, QString());
}

TEST_F(NumberSearch, DoubleClickWithNoSelectionDoesNothing)
{
    w->lvDblClick();
    EXPECT_EQ(receipts, 0);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(NumberSearch, ReopeningClearsTheSearchAndCentresOnTheOwner)
{
    writeContacts({{"张三", "1"}});
    search(QStringLiteral("张三"));
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    w->show();
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    EXPECT_EQ(w->focusWidget(), w->lv);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("号码查寻："));
    EXPECT_LE((w->frameGeometry().center() - owner->frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(NumberSearch, RestoringFromMinimisedKeepsTheResult)
{
    // The window system's show after a minimise is no new opening: nothing is cleared.
    writeContacts({{"张三", "1"}});
    search(QStringLiteral("张三"));
    const Rows before = shown();
    ASSERT_EQ(before.size(), 5u);
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    QCoreApplication::instance()->notify(w, &restored);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("张三"));
}

} // namespace
