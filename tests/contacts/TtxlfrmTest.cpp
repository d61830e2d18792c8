#include "ContactTestSupport.h"

#include "contacts/ui/Ttxlfrm.h"
#include "platform/ErrorReport.h"
#include "platform/Gbk.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gmock/gmock.h>

#include <memory>

using namespace tollvane;
using namespace tollvane::contacts;
using namespace tollvane::contacts::test;
using namespace tollvane::contacts::ui;
using ::testing::ElementsAre;

namespace {

class AddressBook : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        writeFile(kSettingsFileName,
                  gbk::encode(QStringLiteral("[depart]\r\npart0=同学\r\npart1=同事\r\npart2=同学\r\n")));
    }
    void TearDown() override
    {
        w.reset();
        InTempFolder::TearDown();
    }

    Ttxlfrm &window()
    {
        if (!w) {
            w = std::make_unique<Ttxlfrm>();
            w->show();
        }
        return *w;
    }
    void pick(const QString &group)
    {
        const int at = window().ComboBox1->findText(group);
        ASSERT_GE(at, 0);
        window().ComboBox1->setCurrentIndex(at);
        emit window().ComboBox1->activated(at);
    }
    void type(QLineEdit *box, const QString &text)
    {
        box->clear();
        typeText(box, text);
    }
    void fillBoxes(const Contact &c)
    {
        type(window().Edit1, c.name);
        type(window().Edit2, c.fixedPhone);
        type(window().Edit4, c.officePhone);
        type(window().Edit5, c.mobile1);
        type(window().Edit6, c.mobile2);
        type(window().Edit7, c.phs);
        type(window().Edit3, c.remark);
    }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The first row of that name, or -1.
    int rowNamed(const QString &name)
    {
        for (int i = 0; i < window().ListView1->rowCount(); ++i)
            if (window().ListView1->text(i, 0) == name)
                return i;
        return -1;
    }
    QString cell(const QString &name, int column)
    {
        const int row = rowNamed(name);
        return row < 0 ? QStringLiteral("<no row>") : window().ListView1->text(row, column);
    }
    void tick(const QString &name)
    {
        const int row = rowNamed(name);
        ASSERT_GE(row, 0) << name.toStdString();
        window().ListView1->setCheckState(row, Qt::Checked);
    }
    void select(int row)
    {
        ContactBookList *list = window().ListView1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
    }
    void doubleClick(int row)
    {
        ContactBookList *list = window().ListView1;
        doubleClickAt(list->viewport(), list->rowRect(row).center());
    }
    QStringList listed()
    {
        QStringList names;
        for (int i = 0; i < window().ListView1->rowCount(); ++i)
            names << window().ListView1->text(i, 0);
        return names;
    }

    std::unique_ptr<Ttxlfrm> w;
};

TEST_F(AddressBook, CreationOffersTheGroupsWithNonePicked)
{
    Ttxlfrm &f = window();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("通讯录"));
    ASSERT_EQ(f.ComboBox1->count(), 3);
    EXPECT_EQ(f.ComboBox1->itemText(1), QStringLiteral("同事"));
    EXPECT_EQ(f.ComboBox1->currentIndex(), -1);
    EXPECT_FALSE(f.ComboBox1->isEditable());
    EXPECT_EQ(f.ListView1->rowCount(), 0);
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
}

TEST_F(AddressBook, TabOrderRunsThroughTheBoxesThenTheGroup)
{
    Ttxlfrm &f = window();
    const std::vector<QWidget *> order = {f.Edit1, f.Edit2, f.Edit4, f.Edit5,
                                          f.Edit6, f.Edit7, f.Edit3, f.ComboBox1};
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
}

struct LimitCase {
    int box; // index into the seven boxes
    const char *typed;
    const char *kept;
};

class BoxLimits : public AddressBook, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BoxLimits, LimitsCountGbkBytes)
{
    Ttxlfrm &f = window();
    QLineEdit *boxes[] = {f.Edit1, f.Edit2, f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit3};
    QLineEdit *box = boxes[GetParam().box];
    type(box, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(box->text(), QString::fromUtf8(GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLimits,
    ::testing::Values(LimitCase{0, "一二三四五六七八九十甲", "一二三四五六七八九十"},
                      LimitCase{0, "a一二三四五六七八九十", "a一二三四五六七八九"},
                      LimitCase{1, "0123456789012345678901", "01234567890123456789"},
                      LimitCase{5, "12345678901234567890x", "12345678901234567890"},
                      LimitCase{6, "一二三四五六七八九十一二三四五六七八九十一二三四五六",
                                "一二三四五六七八九十一二三四五六七八九十一二三四五"},
                      LimitCase{6, "一二三四五六七八九十一二三四五六七八九十一二三四五678",
                                "一二三四五六七八九十一二三四五六七八九十一二三四五"}));

TEST_F(AddressBook, AddingNeedsAGroupAndAName)
{
    Ttxlfrm &f = window();
    fillBoxes({"张三", "1"});
    f.Edit2->setFocus();
    click(f.Button1); // no group yet
    EXPECT_EQ(f.ListView1->rowCount(), 0);
    EXPECT_EQ(f.focusWidget(), f.Edit1);
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("1"));

    pick(QStringLiteral("同学"));
    fillBoxes({"", "1"});
    f.Edit2->setFocus();
    click(f.Button1); // no name
    EXPECT_EQ(f.ListView1->rowCount(), 0);
    EXPECT_EQ(f.focusWidget(), f.Edit1);
}

TEST_F(AddressBook, AddedRowsTakeTheBoxesAndSortByName)
{
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    fillBoxes({"张三", "62345678", "82345678", "139", "130", "555", "老同学"});
    click(f.Button1);
    fillBoxes({"李四"});
    click(f.Button1);
    fillBoxes({"张三"}); // the same name again: a second row
    click(f.Button1);
    EXPECT_EQ(listed(), QStringList({"李四", "张三", "张三"}));
    EXPECT_EQ(cell(QStringLiteral("张三"), 1), QStringLiteral("62345678"));
    EXPECT_EQ(cell(QStringLiteral("张三"), 5), QStringLiteral("555"));
    EXPECT_EQ(cell(QStringLiteral("张三"), 6), QStringLiteral("老同学"));
    EXPECT_EQ(f.ListView1->checkState(rowNamed(QStringLiteral("张三"))), Qt::Unchecked);
    for (QLineEdit *box : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6, f.Edit7})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(f.focusWidget(), f.Edit1);

    click(f.Button2);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("李四", "张三", "张三"));
}

TEST_F(AddressBook, SaveWritesTheGroupInNameOrderThenTheOthers)
{
    writeContacts({{"X1", "", "", "", "", "", "", "同事"},
                   {"张三", "1", "", "", "", "", "", "同学"},
                   {"Y1", "", "", "", "", "", "", "旧组"},
                   {"王五", "2", "", "", "", "", "", "同学"},
                   {"X2", "", "", "", "", "", "", "同事"}});
    const QByteArray before = readFile(kContactFileName);
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    EXPECT_EQ(listed(), QStringList({"王五", "张三"})); // pinyin: wang before zhang
    fillBoxes({"李四", "3"});
    click(f.Button1);
    click(f.Button2);
    const auto after = readContacts();
    EXPECT_THAT(namesOf(after), ElementsAre("李四", "王五", "张三", "X1", "Y1", "X2"));
    EXPECT_EQ(after[1].fixedPhone, QStringLiteral("2"));
    EXPECT_EQ(after[0].group, QStringLiteral("同学"));
    EXPECT_EQ(readFile(kContactBackupName), before);
    // The window stays as it was.
    EXPECT_EQ(listed(), QStringList({"李四", "王五", "张三"}));
}

TEST_F(AddressBook, SavingWithNoGroupPickedDropsRecordsWithAnEmptyGroup)
{
    writeContacts({{"A", "", "", "", "", "", "", ""},
                   {"B", "", "", "", "", "", "", "同学"},
                   {"C", "", "", "", "", "", "", ""}});
    click(window().Button2);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("B"));
}

TEST_F(AddressBook, PickingAnotherGroupDiscardsUnsavedChanges)
{
    writeContacts({{"张三", "", "", "", "", "", "", "同学"}, {"李四", "", "", "", "", "", "", "同事"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    fillBoxes({"新人"});
    click(f.Button1);
    pick(QStringLiteral("同事"));
    EXPECT_EQ(listed(), QStringList({"李四"}));
    pick(QStringLiteral("同学"));
    EXPECT_EQ(listed(), QStringList({"张三"}));
}

TEST_F(AddressBook, NoContactFileShowsAnEmptyGroupAndTheFirstSaveCreatesIt)
{
    Ttxlfrm &f = window();
    pick(QStringLiteral("同事"));
    EXPECT_EQ(f.ListView1->rowCount(), 0);
    fillBoxes({"甲"});
    click(f.Button1);
    click(f.Button2);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("甲"));
    EXPECT_FALSE(QFile::exists(kContactBackupName));
}

TEST_F(AddressBook, LoadingAfterTheFileVanishedEmptiesTheList)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    ASSERT_EQ(f.ListView1->rowCount(), 1);
    QFile::remove(kContactFileName);
    pick(QStringLiteral("同学"));
    EXPECT_EQ(f.ListView1->rowCount(), 0);
}

TEST_F(AddressBook, DeletingEveryRowRemovesOnlyThatGroup)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"},
                   {"乙", "", "", "", "", "", "", "同事"},
                   {"丙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    for (int i = 0; i < f.ListView1->rowCount(); ++i)
        f.ListView1->setCheckState(i, Qt::Checked);
    click(f.Button5);
    EXPECT_EQ(f.ListView1->rowCount(), 0);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("甲", "乙", "丙")); // not before saving
    click(f.Button2);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("乙"));
}

TEST_F(AddressBook, DeleteTakesTickedRowsNotTheSelectedOne)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"},
                   {"乙", "", "", "", "", "", "", "同学"},
                   {"丙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    select(rowNamed(QStringLiteral("乙")));
    tick(QStringLiteral("甲"));
    tick(QStringLiteral("丙"));
    click(f.Button5);
    EXPECT_EQ(listed(), QStringList({"乙"}));
    click(f.Button5); // nothing ticked: nothing goes
    EXPECT_EQ(listed(), QStringList({"乙"}));
}

TEST_F(AddressBook, ChangeModeEditsTheSelectedRow)
{
    writeContacts({{"甲", "1", "2", "3", "4", "5", "备注", "同学"}, {"乙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    doubleClick(rowNamed(QStringLiteral("甲")));
    EXPECT_EQ(f.Button1->text(), QStringLiteral("修改"));
    EXPECT_FALSE(f.ListView1->isEnabled());
    EXPECT_FALSE(f.ComboBox1->isEnabled());
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("甲"));
    EXPECT_EQ(f.Edit4->text(), QStringLiteral("2"));
    EXPECT_EQ(f.Edit7->text(), QStringLiteral("5"));
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("备注"));

    type(f.Edit1, QString());
    click(f.Button1); // empty name: stays in change mode
    EXPECT_EQ(f.Button1->text(), QStringLiteral("修改"));
    EXPECT_EQ(f.focusWidget(), f.Edit1);

    type(f.Edit1, QStringLiteral("丁"));
    type(f.Edit5, QStringLiteral("13900000000"));
    click(f.Button1);
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
    EXPECT_TRUE(f.ListView1->isEnabled());
    EXPECT_FALSE(f.ComboBox1->isEnabled()); // for the rest of the window's life
    EXPECT_TRUE(f.Edit1->text().isEmpty());
    EXPECT_EQ(listed(), QStringList({"丁", "乙"}));
    EXPECT_EQ(cell(QStringLiteral("丁"), 3), QStringLiteral("13900000000"));
    EXPECT_EQ(cell(QStringLiteral("丁"), 1), QStringLiteral("1"));

    click(f.Button2);
    const auto saved = readContacts();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, QStringLiteral("丁"));
    EXPECT_EQ(saved[0].mobile1, QStringLiteral("13900000000"));
    EXPECT_EQ(saved[0].remark, QStringLiteral("备注"));
}

TEST_F(AddressBook, DoubleClickWithoutSelectionDoesNothing)
{
    Ttxlfrm &f = window();
    f.ListView1DblClick();
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
    EXPECT_TRUE(f.ListView1->isEnabled());
}

TEST_F(AddressBook, DeletingTheRowBeingChangedTurnsTheCommitIntoANewRow)
{
    writeContacts({{"甲", "1", "", "", "", "", "", "同学"}, {"乙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    tick(QStringLiteral("甲"));
    doubleClick(rowNamed(QStringLiteral("甲")));
    ASSERT_EQ(f.Button1->text(), QStringLiteral("修改"));
    click(f.Button5); // still usable in change mode
    EXPECT_EQ(listed(), QStringList({"乙"}));
    type(f.Edit1, QStringLiteral("甲改"));
    click(f.Button1);
    EXPECT_EQ(listed(), QStringList({"甲改", "乙"}));
    EXPECT_EQ(cell(QStringLiteral("甲改"), 1), QStringLiteral("1"));
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
    EXPECT_TRUE(f.ListView1->isEnabled());
}

TEST_F(AddressBook, PopupMenuOffersChangeAndMailOnlyWithASelection)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    EXPECT_EQ(f.N1->text(), QStringLiteral("修改"));
    EXPECT_EQ(f.N2->text(), QStringLiteral("删除"));
    EXPECT_EQ(f.N3->text(), QStringLiteral("邮件"));
    f.ListView1->clearSelection();
    f.ListView1ContextPopup(QPoint(5, 5));
    EXPECT_TRUE(f.pmenu1->isVisible());
    EXPECT_FALSE(f.N1->isEnabled());
    EXPECT_FALSE(f.N3->isEnabled());
    EXPECT_TRUE(f.N2->isEnabled());
    f.pmenu1->hide();

    select(rowNamed(QStringLiteral("甲")));
    f.ListView1ContextPopup(QPoint(5, 5));
    EXPECT_TRUE(f.N1->isEnabled());
    EXPECT_TRUE(f.N3->isEnabled());
    f.pmenu1->hide();
    f.N1->trigger(); // 修改 enters change mode
    EXPECT_EQ(f.Button1->text(), QStringLiteral("修改"));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("甲"));
    f.N3->trigger(); // 邮件 does nothing
    EXPECT_EQ(f.Button1->text(), QStringLiteral("修改"));
}

TEST_F(AddressBook, DeleteInThePopupTakesTheTickedRows)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}, {"乙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    tick(QStringLiteral("乙"));
    f.N2->trigger();
    EXPECT_EQ(listed(), QStringList({"甲"}));
}

TEST_F(AddressBook, SameNamedGroupsShareTheirContacts)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}, {"乙", "", "", "", "", "", "", "同事"}});
    Ttxlfrm &f = window();
    f.ComboBox1->setCurrentIndex(2); // the second "同学"
    emit f.ComboBox1->activated(2);
    EXPECT_EQ(listed(), QStringList({"甲"}));
    fillBoxes({"丙"});
    click(f.Button1);
    click(f.Button2);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("丙", "甲", "乙"));
}

TEST_F(AddressBook, AContactOfAVanishedGroupSurvivesOtherSaves)
{
    writeContacts({{"旧", "", "", "", "", "", "", "已删组"}, {"甲", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    click(f.Button2);
    pick(QStringLiteral("同事"));
    click(f.Button2);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("甲", "旧"));
}

TEST_F(AddressBook, ProgramFilledValuesAreCutToCapacityWhenSaved)
{
    QPointer<Ttxlfrm> opened =
        Ttxlfrm::open(QStringLiteral("新号码"), QStringLiteral("0123456789012345678901234"));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(opened->Edit2->text().size(), 25); // the box does not cut what the program puts in
    opened->ComboBox1->setCurrentIndex(0);
    emit opened->ComboBox1->activated(0);
    QTest::mouseClick(opened->Button1, Qt::LeftButton);
    QTest::mouseClick(opened->Button2, Qt::LeftButton);
    const auto saved = readContacts();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, QStringLiteral("新号码"));
    EXPECT_EQ(saved[0].fixedPhone, QStringLiteral("01234567890123456789"));
    delete opened;
}

TEST_F(AddressBook, ProgramFilledLongValueCanBeShortenedButNotLengthened)
{
    // A caller number longer than the box's limit, put in by the program: the user
    // can delete from it down to the limit, but cannot type more onto it.
    QPointer<Ttxlfrm> opened =
        Ttxlfrm::open(QStringLiteral("新号码"), QStringLiteral("0123456789012345678901234"));
    ASSERT_TRUE(opened);
    QLineEdit *box = opened->Edit2;
    box->setFocus();
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("012345678901234567890123"));
    QTest::keyClick(box, Qt::Key_X);
    EXPECT_EQ(box->text(), QStringLiteral("012345678901234567890123"));
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("01234567890123456789"));
    QTest::keyClick(box, Qt::Key_X); // at the limit: no further byte fits
    EXPECT_EQ(box->text(), QStringLiteral("01234567890123456789"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_X);
    EXPECT_EQ(box->text(), QStringLiteral("0123456789012345678x"));
    delete opened;
}

TEST_F(AddressBook, EachOpeningIsANewWindowAndReturnDestroysIt)
{
    QPointer<Ttxlfrm> a = Ttxlfrm::open();
    QPointer<Ttxlfrm> b = Ttxlfrm::open();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.data(), b.data());
    a->close(); // the frame only hides it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a);
    QTest::mouseClick(b->Button6, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b);
    delete a;
}

TEST_F(AddressBook, FileOfAnotherProgramLoadsAndSavesUnchangedRowsByteForByte)
{
    QFile::copy(fixture("other_program.txl"), kContactFileName);
    const QByteArray original = readFile(kContactFileName);
    Ttxlfrm &f = window();
    writeFile(kSettingsFileName, gbk::encode(QStringLiteral("[depart]\r\npart0=同学\r\n")));
    f.FormCreate();
    pick(QStringLiteral("同学"));
    ASSERT_EQ(listed(), QStringList({"王小明", "赵六"}));
    EXPECT_EQ(cell(QStringLiteral("王小明"), 1), QStringLiteral("010-62345678"));
    EXPECT_EQ(cell(QStringLiteral("王小明"), 3), QStringLiteral("13912345678"));
    EXPECT_EQ(cell(QStringLiteral("王小明"), 6), QStringLiteral("大学同学，住在海淀区"));
    EXPECT_EQ(cell(QStringLiteral("赵六"), 6), QStringLiteral("备注：无"));

    click(f.Button2);
    const QByteArray saved = readFile(kContactFileName);
    ASSERT_EQ(saved.size(), 3 * 198);
    // Same texts: each field's length byte and text equal the original's.
    auto sameTexts = [](const QByteArray &a, const QByteArray &b) {
        const ContactRecord ra = ContactRecord::fromBytes(a.constData());
        const ContactRecord rb = ContactRecord::fromBytes(b.constData());
        for (ContactField field : kAllFields)
            if (ra.bytes(field) != rb.bytes(field))
                return false;
        return true;
    };
    EXPECT_TRUE(sameTexts(saved.mid(0, 198), original.mid(0, 198)));     // 王小明
    EXPECT_TRUE(sameTexts(saved.mid(198, 198), original.mid(396, 198))); // 赵六
    EXPECT_EQ(saved.mid(396, 198), original.mid(198, 198));              // 李  四, carried whole
}

TEST_F(AddressBook, FailedSaveIsReportedAndLeavesTheFileWhole)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}, {"乙", "", "", "", "", "", "", "同事"}});
    const QByteArray before = readFile(kContactFileName);
    ASSERT_TRUE(QDir().mkdir(kContactBackupName)); // the copy cannot be made
    QStringList reports;
    setErrorReporter([&](const QString &text) { reports << text; });
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    tick(QStringLiteral("甲"));
    click(f.Button5);
    click(f.Button2);
    setErrorReporter(nullptr);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(kContactBackupName));
    EXPECT_EQ(readFile(kContactFileName), before);
    EXPECT_TRUE(f.isVisible()); // the window goes on
}

TEST_F(AddressBook, RightButtonOnARowSelectsItAndOpensTheMenu)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}, {"乙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    ContactBookList *list = f.ListView1;
    const QPoint at = list->rowRect(rowNamed(QStringLiteral("乙"))).center();
    // The press, then the context-menu request the window system makes of it.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &request);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    EXPECT_TRUE(f.pmenu1->isVisible());
    EXPECT_EQ(list->selectedRow(), rowNamed(QStringLiteral("乙")));
    EXPECT_TRUE(f.N1->isEnabled());
    f.pmenu1->hide();
}

} // namespace

namespace {

TEST_F(AddressBook, ClickingARowsCheckBoxTicksItForDeletion)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"}, {"乙", "", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    ContactBookList *list = f.ListView1;
    const int row = rowNamed(QStringLiteral("乙"));
    // The check box sits at the start of the first cell, in the indicator's place.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->rowRect(row);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(list->checkState(row), Qt::Checked);
    click(f.Button5);
    EXPECT_EQ(listed(), QStringList({"甲"}));
}

TEST_F(AddressBook, DeletingRowsAboveTheRowBeingChangedKeepsTheChangeOnIt)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"},
                   {"乙", "1", "", "", "", "", "", "同学"},
                   {"丙", "2", "", "", "", "", "", "同学"}});
    Ttxlfrm &f = window();
    pick(QStringLiteral("同学"));
    ASSERT_EQ(listed(), QStringList({"丙", "甲", "乙"}));
    tick(QStringLiteral("丙"));
    tick(QStringLiteral("甲"));
    doubleClick(rowNamed(QStringLiteral("乙")));
    click(f.Button5);
    ASSERT_EQ(listed(), QStringList({"乙"}));
    type(f.Edit1, QStringLiteral("乙改"));
    click(f.Button1);
    EXPECT_EQ(listed(), QStringList({"乙改"}));
    EXPECT_EQ(cell(QStringLiteral("乙改"), 1), QStringLiteral("1"));
}

} // namespace
