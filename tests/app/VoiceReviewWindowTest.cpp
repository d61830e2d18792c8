// The recording review window over a folder of recordings.
#include "app/VoiceReviewWindow.h"
#include "line/service/SoundService.h"
#include "line/service/WaveDevice.h"
#include "records/WorkFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tollvane;
using tollvane::testing::WorkFolder;

namespace {

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    out.sort();
    return out;
}

class VoiceReviewTest : public ::testing::Test {
protected:
    VoiceReviewTest() : m_sound(line::kNullWaveDevice), m_window(nullptr, &m_sound)
    {
        QDir().mkpath(QStringLiteral("wavers"));
        for (const char *name : {"H2026-01-02 03：04：05D12345.wav", "H2026-01-02 03：05：00D.wav",
                                 "P2026-01-02 04：00：00D5551234.wav", "p-lower.wav", "x.wav", "P-notes.txt"})
            WorkFolder::write(QStringLiteral("wavers/") + QString::fromUtf8(name), QByteArray(100, 'a'));
    }
    void choose(int index)
    {
        m_window.ComboBox1->setCurrentIndex(index);
        m_window.ComboBox1Click();
    }
    void select(const QString &name)
    {
        const auto found = m_window.ListBox1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        m_window.ListBox1->setCurrentItem(found[0]);
    }

    WorkFolder m_folder;
    line::SoundService m_sound;
    app::Tvoicefrm m_window;
};

TEST_F(VoiceReviewTest, Design)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("录音回顾"));
    EXPECT_EQ(m_window.ComboBox1->count(), 2);
    EXPECT_EQ(m_window.ComboBox1->itemText(0), QStringLiteral("呼出记录"));
    EXPECT_EQ(m_window.ComboBox1->itemText(1), QStringLiteral("呼入记录"));
    EXPECT_EQ(m_window.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(m_window.ListBox1->count(), 0);
}

TEST_F(VoiceReviewTest, CategoriesListOnlyTheirNames)
{
    choose(0);
    EXPECT_EQ(items(m_window.ListBox1),
              (QStringList{"H2026-01-02 03：04：05D12345.wav", "H2026-01-02 03：05：00D.wav"}));
    // Names compare case-insensitively, as the file masks of the recordings do.
    choose(1);
    EXPECT_EQ(items(m_window.ListBox1), (QStringList{"P2026-01-02 04：00：00D5551234.wav", "p-lower.wav"}));
}

TEST_F(VoiceReviewTest, MissingFolderGivesAnEmptyList)
{
    QDir(QStringLiteral("wavers")).removeRecursively();
    choose(0);
    EXPECT_EQ(m_window.ListBox1->count(), 0);
}

TEST_F(VoiceReviewTest, DeleteRemovesFileAndEntryAndDoesNothingWithoutSelection)
{
    choose(0);
    m_window.ListBox1->setCurrentRow(-1);
    m_window.ListBox1->clearSelection();
    QTest::mouseClick(m_window.Button4, Qt::LeftButton);
    EXPECT_EQ(m_window.ListBox1->count(), 2);

    select(QStringLiteral("H2026-01-02 03：05：00D.wav"));
    QTest::mouseClick(m_window.Button4, Qt::LeftButton);
    EXPECT_EQ(items(m_window.ListBox1), QStringList{"H2026-01-02 03：04：05D12345.wav"});
    EXPECT_FALSE(QFile::exists(QStringLiteral("wavers/H2026-01-02 03：05：00D.wav")));
    EXPECT_TRUE(QFile::exists(QStringLiteral("wavers/H2026-01-02 03：04：05D12345.wav")));
}

TEST_F(VoiceReviewTest, EntryWhoseFileIsGoneIsStillTakenOffTheList)
{
    choose(1);
    QFile::remove(QStringLiteral("wavers/p-lower.wav"));
    select(QStringLiteral("p-lower.wav"));
    QTest::mouseClick(m_window.Button4, Qt::LeftButton);
    EXPECT_EQ(items(m_window.ListBox1), QStringList{"P2026-01-02 04：00：00D5551234.wav"});
}

TEST_F(VoiceReviewTest, PlayAndStopGoToTheSoundService)
{
    QDir().mkpath(QStringLiteral("wavers"));
    // A real wave file: one second of the line format.
    QByteArray wave("RIFF");
    const quint32 data = 16000;
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    wave += le32(4 + 8 + 16 + 8 + data) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
            le32(16000) + le16(2) + le16(16) + "data" + le32(data) + QByteArray(int(data), '\0');
    WorkFolder::write(QStringLiteral("wavers/P2026-01-02 05：00：00D1.wav"), wave);
    choose(1);
    // Nothing selected: nothing plays.
    m_window.ListBox1->setCurrentRow(-1);
    m_window.ListBox1->clearSelection();
    QTest::mouseClick(m_window.Button1, Qt::LeftButton);
    EXPECT_FALSE(m_sound.playing());
    select(QStringLiteral("P2026-01-02 05：00：00D1.wav"));
    QTest::mouseClick(m_window.Button1, Qt::LeftButton);
    EXPECT_TRUE(m_sound.playing());
    QTest::mouseClick(m_window.Button2, Qt::LeftButton);
    EXPECT_FALSE(m_sound.playing());
    // A file that cannot be played stays silent, without a message.
    select(QStringLiteral("p-lower.wav"));
    QTest::mouseClick(m_window.Button1, Qt::LeftButton);
    EXPECT_FALSE(m_sound.playing());
}

} // namespace
