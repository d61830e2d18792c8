#include "ContactTestSupport.h"

#include "contacts/ContactGroups.h"
#include "contacts/ui/Tdepartfrm.h"
#include "platform/Gbk.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

using namespace tollvane;
using namespace tollvane::contacts;
using namespace tollvane::contacts::test;
using namespace tollvane::contacts::ui;

namespace {

class GroupsWindow : public InTempFolder {
protected:
    void TearDown() override
    {
        w.reset();
        InTempFolder::TearDown();
    }
    void settings(const char *utf8) { writeFile(kSettingsFileName, gbk::encode(QString::fromUtf8(utf8))); }
    Tdepartfrm &shown()
    {
        w = std::make_unique<Tdepartfrm>();
        w->show();
        return *w;
    }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void add(const QString &name)
    {
        w->Edit1->setText(name);
        click(w->Button1);
    }
    void doubleClick(int row)
    {
        QListWidget *list = w->List1;
        doubleClickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
    void select(int row)
    {
        QListWidget *list = w->List1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    std::unique_ptr<Tdepartfrm> w;
};

TEST_F(GroupsWindow, ShowingReadsTheSectionWithGapsAndSavingRenumbers)
{
    settings("[MODEM]\r\nsettle=1\r\n[depart]\r\npart0=同学\r\npart2=家人\r\n[song]\r\n3=x.wav\r\n");
    Tdepartfrm &f = shown();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("分组标签"));
    EXPECT_EQ(f.groups(), QStringList({"同学", "我的朋友"}));
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
    EXPECT_EQ(f.focusWidget(), f.Edit1);
    click(f.Button4);
    const QString text = gbk::decode(readFile(kSettingsFileName));
    EXPECT_EQ(ReadContactGroups(), QStringList({"同学", "我的朋友"}));
    EXPECT_FALSE(text.contains(QStringLiteral("part2")));
    EXPECT_FALSE(text.contains(QStringLiteral("家人")));
    EXPECT_TRUE(text.contains(QStringLiteral("settle=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("3=x.wav")));
}

TEST_F(GroupsWindow, AddAppendsDuplicatesAllowedAndAnEmptyBoxAddsNothing)
{
    settings("[depart]\r\npart0=同学\r\n");
    Tdepartfrm &f = shown();
    add(QStringLiteral("同事"));
    add(QStringLiteral("同学"));
    add(QString());
    EXPECT_EQ(f.groups(), QStringList({"同学", "同事", "同学"}));
    EXPECT_TRUE(f.Edit1->text().isEmpty());
    EXPECT_EQ(f.focusWidget(), f.Edit1);
    click(f.Button4);
    EXPECT_EQ(ReadContactGroups(), QStringList({"同学", "同事", "同学"}));
}

TEST_F(GroupsWindow, ChangeModeReplacesTheSelectedGroup)
{
    settings("[depart]\r\npart0=甲\r\npart1=乙\r\npart2=丙\r\n");
    Tdepartfrm &f = shown();
    doubleClick(1);
    EXPECT_EQ(f.Button1->text(), QStringLiteral("修改"));
    EXPECT_FALSE(f.List1->isEnabled());
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("乙"));
    f.Edit1->clear();
    click(f.Button1); // empty box: still changing
    EXPECT_EQ(f.Button1->text(), QStringLiteral("修改"));
    add(QStringLiteral("乙二"));
    EXPECT_EQ(f.groups(), QStringList({"甲", "乙二", "丙"}));
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
    EXPECT_TRUE(f.List1->isEnabled());
    EXPECT_TRUE(f.Edit1->text().isEmpty());
}

TEST_F(GroupsWindow, DeletingTheGroupBeingChangedMakesTheChangeAnAddition)
{
    settings("[depart]\r\npart0=甲\r\npart1=乙\r\npart2=丙\r\n");
    Tdepartfrm &f = shown();
    doubleClick(0);
    click(f.Button2); // works in change mode too
    EXPECT_EQ(f.groups(), QStringList({"乙", "丙"}));
    add(QStringLiteral("甲二"));
    EXPECT_EQ(f.groups(), QStringList({"乙", "丙", "甲二"}));
}

TEST_F(GroupsWindow, DeleteNeedsASelection)
{
    settings("[depart]\r\npart0=甲\r\npart1=乙\r\n");
    Tdepartfrm &f = shown();
    click(f.Button2);
    EXPECT_EQ(f.groups(), QStringList({"甲", "乙"}));
    select(1);
    click(f.Button2);
    EXPECT_EQ(f.groups(), QStringList({"甲"}));
    click(f.Button2); // the selection went with the item
    EXPECT_EQ(f.groups(), QStringList({"甲"}));
}

TEST_F(GroupsWindow, SavingAnEmptyListErasesTheSection)
{
    settings("[depart]\r\npart0=甲\r\n[MODEM]\r\nname=x\r\n");
    Tdepartfrm &f = shown();
    select(0);
    click(f.Button2);
    click(f.Button4);
    const QString text = gbk::decode(readFile(kSettingsFileName));
    EXPECT_FALSE(text.contains(QStringLiteral("[depart]"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains(QStringLiteral("name=x")));
}

TEST_F(GroupsWindow, ClosingDiscardsUnsavedEditsAndTheNextShowingStartsAfresh)
{
    settings("[depart]\r\npart0=甲\r\n");
    Tdepartfrm &f = shown();
    add(QStringLiteral("乙"));
    doubleClick(0);
    click(f.Button3);
    EXPECT_FALSE(f.isVisible());
    f.show();
    EXPECT_EQ(f.groups(), QStringList({"甲"}));
    EXPECT_EQ(f.Button1->text(), QStringLiteral("添加"));
    EXPECT_TRUE(f.List1->isEnabled());
    EXPECT_TRUE(f.Edit1->text().isEmpty());
    EXPECT_EQ(ReadContactGroups(), QStringList({"甲"}));
}

TEST_F(GroupsWindow, BoxLimitIsTwentyGbkBytes)
{
    settings("");
    Tdepartfrm &f = shown();
    typeText(f.Edit1, QStringLiteral("一二三四五六七八九十甲"));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("一二三四五六七八九十"));
}

TEST_F(GroupsWindow, RestoringFromMinimisedKeepsUnsavedChanges)
{
    // Only a new showing reads the file again; the window system's show after a
    // minimise must not throw away groups added but not yet saved.
    settings("[depart]\r\npart0=同学\r\n");
    Tdepartfrm &f = shown();
    add(QStringLiteral("同事"));
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    QCoreApplication::instance()->notify(&f, &restored);
    EXPECT_EQ(f.groups(), QStringList({"同学", "同事"}));
}

} // namespace
