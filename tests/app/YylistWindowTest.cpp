// The music list window over section [song] of the settings file.
#include "app/MusicListWindow.h"
#include "platform/ProfileFile.h"
#include "platform/SettingsKeys.h"
#include "records/WorkFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tollvane;
using tollvane::testing::WorkFolder;

namespace {

QStringList rows(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
    return out;
}

class YylistTest : public ::testing::Test {
protected:
    void add(const QString &key, const QString &file)
    {
        m_window.Edit1->setText(key);
        m_window.Edit2->setText(file);
        QTest::mouseClick(m_window.Button2, Qt::LeftButton);
    }
    QStringList stored() const
    {
        const ProfileFile ini(settings::kFileName);
        QStringList out;
        for (const QString &key : ini.keys(settings::kSong))
            out << key + QLatin1Char('=') + ini.readString(settings::kSong, key, QString());
        return out;
    }

    WorkFolder m_folder;
    app::Tyylistfrm m_window;
};

TEST_F(YylistTest, Design)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("音乐列表"));
    EXPECT_EQ(m_window.ListView1->headerItem()->text(0), QStringLiteral("按键编号"));
    EXPECT_EQ(m_window.ListView1->headerItem()->text(1), QStringLiteral("音乐文件路径"));
    EXPECT_EQ(m_window.ListView1->columnWidth(0), 70);
    EXPECT_EQ(m_window.Button1->text(), QStringLiteral(".."));
    EXPECT_EQ(m_window.Button2->text(), QStringLiteral("添加新按键"));
    EXPECT_EQ(m_window.Button3->text(), QStringLiteral("退出并保存"));
}

TEST_F(YylistTest, ShowLoadsTheSectionInFileOrderEveryTime)
{
    WorkFolder::write(QStringLiteral("phoneset.ini"),
                      "[MODEM]\r\nsettle=1\r\n[song]\r\n3=/music/a.wav\r\n*=/music/star.wav\r\n#=\r\n");
    m_window.show();
    EXPECT_EQ(rows(m_window.ListView1), (QStringList{"3=/music/a.wav", "*=/music/star.wav", "#="}));
    // Rows added but not saved are gone after closing another way and showing again.
    add(QStringLiteral("5"), QStringLiteral("/music/five.wav"));
    m_window.hide();
    m_window.show();
    EXPECT_EQ(rows(m_window.ListView1), (QStringList{"3=/music/a.wav", "*=/music/star.wav", "#="}));
    EXPECT_EQ(stored(), (QStringList{"3=/music/a.wav", "*=/music/star.wav", "#="}));
}

TEST_F(YylistTest, AddRefusesKeyOneAndAnEmptyFileSilently)
{
    m_window.show();
    struct Case {
        QString key, file;
        bool added;
    };
    for (const Case &c :
         {Case{"1", "/m/one.wav", false}, Case{"4", "", false}, Case{"4", "/m/four.wav", true},
          Case{"", "/m/nokey.wav", true}, Case{"11", "/m/eleven.wav", true}}) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.file.toStdString());
        const int before = m_window.ListView1->topLevelItemCount();
        add(c.key, c.file);
        EXPECT_EQ(m_window.ListView1->topLevelItemCount(), before + (c.added ? 1 : 0));
        // Boxes are emptied only when a row was added.
        EXPECT_EQ(m_window.Edit1->text().isEmpty() && m_window.Edit2->text().isEmpty(),
                  c.added || c.key.isEmpty());
    }
}

TEST_F(YylistTest, SaveWritesEveryRowInOrderAndTheLaterOfTwoEqualKeysWins)
{
    WorkFolder::write(QStringLiteral("phoneset.ini"),
                      "[MODEM]\r\nsettle=1\r\n[song]\r\n9=/old.wav\r\n1=/hand.wav\r\n");
    m_window.show();
    add(QStringLiteral("3"), QStringLiteral("/m/first.wav"));
    add(QStringLiteral("3"), QStringLiteral("/m/second.wav"));
    add(QStringLiteral("#"), QStringLiteral("/m/hash.wav"));
    QTest::mouseClick(m_window.Button3, Qt::LeftButton);
    EXPECT_FALSE(m_window.isVisible());
    // "1" leaves a message: a row of it written into the file by hand is not kept.
    EXPECT_EQ(stored(), (QStringList{"9=/old.wav", "3=/m/second.wav", "#=/m/hash.wav"}));
    EXPECT_EQ(ProfileFile(settings::kFileName).readString(settings::kModem, settings::kSettle, {}),
              QStringLiteral("1"));
}

TEST_F(YylistTest, BrowseTakesTheDialogsNameConfirmedOrNot)
{
    QStringList answers{QString(), QStringLiteral("/m/chosen.wav")};
    QString last;
    m_window.setFileChooserForTesting([&] {
        // The dialog keeps the file chosen last time when it is cancelled.
        const QString a = answers.takeFirst();
        if (!a.isEmpty())
            last = a;
        return last;
    });
    m_window.Edit2->setText(QStringLiteral("typed"));
    QTest::mouseClick(m_window.Button1, Qt::LeftButton);
    EXPECT_TRUE(m_window.Edit2->text().isEmpty()); // cancelled the first time
    QTest::mouseClick(m_window.Button1, Qt::LeftButton);
    EXPECT_EQ(m_window.Edit2->text(), QStringLiteral("/m/chosen.wav"));
}

} // namespace
