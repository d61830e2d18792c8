#include "records/ui/Tsetfrm.h"

#include "line/voice/TApdTapiDevice.h"
#include "platform/Gbk.h"
#include "platform/ProfileFile.h"
#include "records/LineFixture.h"
#include "records/WorkFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tollvane;
using tollvane::records::Tsetfrm;
using tollvane::testing::ScriptedLines;
using tollvane::testing::WorkFolder;

namespace {

const QString kIni = QStringLiteral("phoneset.ini");

struct Controls {
    bool vcast, outpre, spass;
    QString ringnum, wavefile, prenum;
    int modem; // index in the list, -1 none
};

Controls controlsOf(const Tsetfrm &w)
{
    return {w.CheckBox2->isChecked(), w.CheckBox4->isChecked(), w.CheckBox5->isChecked(),   w.Edit1->text(),
            w.Edit2->text(),          w.edit3->text(),          w.ComboBox1->currentIndex()};
}

void expectControls(const Controls &got, const Controls &want, const char *what)
{
    EXPECT_EQ(got.vcast, want.vcast) << what;
    EXPECT_EQ(got.outpre, want.outpre) << what;
    EXPECT_EQ(got.spass, want.spass) << what;
    EXPECT_EQ(got.ringnum, want.ringnum) << what;
    EXPECT_EQ(got.wavefile, want.wavefile) << what;
    EXPECT_EQ(got.prenum, want.prenum) << what;
    EXPECT_EQ(got.modem, want.modem) << what;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    WorkFolder m_folder;
    ScriptedLines m_lines{{ScriptedLines::lineNamed(QStringLiteral("Line A")),
                           ScriptedLines::lineNamed(QStringLiteral("Line B"))}};
};

TEST_F(SettingsWindowTest, FrameHasNoCloseBoxAndListsTheLines)
{
    Tsetfrm w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("参数设置"));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(w.ComboBox1->isEditable());
    EXPECT_TRUE(w.Edit2->isReadOnly());
    EXPECT_FALSE(w.ApdTapiDevice1->EnableVoice());
    EXPECT_EQ(w.ApdTapiDevice1->AnswerOnRing, 0);
    w.show();
    QStringList names;
    for (int i = 0; i < w.ComboBox1->count(); ++i)
        names << w.ComboBox1->itemText(i);
    EXPECT_EQ(names, (QStringList{"Line A", "Line B"}));
    // The window only reads the list: it opens no line.
    EXPECT_FALSE(m_lines.provider->lineOpen(0));
    EXPECT_FALSE(m_lines.provider->lineOpen(1));
}

TEST_F(SettingsWindowTest, LoadsEveryControlFromTheFile)
{
    struct Case {
        const char *what;
        QByteArray ini;
        Controls want;
        QStringList errors;
    };
    // Before each show the controls are set to these, so a stopped load is visible.
    const Controls before{
        false, true, true, QStringLiteral("keep"), QStringLiteral("keep.wav"), QStringLiteral("keep"), 0};
    const Case cases[] = {
        {"no settings file: the defaults; 'aa' is no line",
         QByteArray(),
         {false, false, false, "0", "ask.wav", "", -1},
         {}},
        {"every key",
         "[MODEM]\r\nsettle=1\r\nname=Line B\r\nringnum=3\r\nwavefile=/home/u/hello.wav\r\nvcast=1\r\n"
         "outpre=True\r\nprenum=0,\r\nspass=2\r\n",
         {true, true, true, "3", "/home/u/hello.wav", "0,", 1},
         {}},
        {"a stored name that is gone: no selection",
         "[MODEM]\r\nname=Old Modem\r\n",
         {false, false, false, "0", "ask.wav", "", -1},
         {}},
        {"the name compares exactly",
         "[MODEM]\r\nname=line a\r\n",
         {false, false, false, "0", "ask.wav", "", -1},
         {}},
        {"a bad flag stops the load",
         "[MODEM]\r\nvcast=1\r\noutpre=maybe\r\nringnum=9\r\nname=Line B\r\n",
         {true, true, true, "keep", "keep.wav", "keep", 0},
         {"'maybe' is not a valid boolean value"}},
        {"a bad last flag",
         "[MODEM]\r\nvcast=0\r\noutpre=FALSE\r\nspass=yes\r\n",
         {false, false, true, "keep", "keep.wav", "keep", 0},
         {"'yes' is not a valid boolean value"}},
    };
    for (const Case &c : cases) {
        QFile::remove(kIni);
        if (!c.ini.isEmpty())
            WorkFolder::write(kIni, c.ini);
        m_lines.errors.clear();
        Tsetfrm w;
        w.CheckBox2->setChecked(before.vcast);
        w.CheckBox4->setChecked(before.outpre);
        w.CheckBox5->setChecked(before.spass);
        w.Edit1->setText(before.ringnum);
        w.Edit2->setText(before.wavefile);
        w.edit3->setText(before.prenum);
        w.show();
        expectControls(controlsOf(w), c.want, c.what);
        EXPECT_EQ(m_lines.errors, c.errors) << c.what;
    }
}

TEST_F(SettingsWindowTest, LoadingTheSilenceFilterDrivesTheMainWindowAtOnce)
{
    struct Case {
        bool boxBefore;
        const char *spass;
        QList<bool> signalled;
    };
    const Case cases[] = {
        {false, "1", {true}},
        {true, "0", {false}},
        {false, "0", {}},
        {true, "1", {}},
    };
    for (const Case &c : cases) {
        WorkFolder::write(kIni, QByteArray("[MODEM]\r\nspass=") + c.spass + "\r\n");
        Tsetfrm w;
        w.CheckBox5->setChecked(c.boxBefore);
        QList<bool> got;
        QObject::connect(&w, &Tsetfrm::silenceFilterChanged, [&got](bool on) { got << on; });
        w.show();
        EXPECT_EQ(got, c.signalled) << c.spass << " box before " << c.boxBefore;
    }
}

TEST_F(SettingsWindowTest, ClickingTheSilenceFilterThenReturningChangesNoFile)
{
    WorkFolder::write(kIni, "[MODEM]\r\nspass=0\r\n");
    Tsetfrm w;
    w.show();
    QSignalSpy spy(&w, &Tsetfrm::silenceFilterChanged);
    w.CheckBox5->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    w.Button2->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(WorkFolder::read(kIni), QByteArray("[MODEM]\r\nspass=0\r\n"));
}

TEST_F(SettingsWindowTest, SaveWritesAllEightKeysInOrder)
{
    WorkFolder::write(kIni, gbk::encode(QStringLiteral("[depart]\r\npart0=家人\r\n")));
    Tsetfrm w;
    w.show();
    w.ComboBox1->setCurrentIndex(1);
    w.Edit1->setText(QStringLiteral(" 4 "));
    w.Edit2->setText(QStringLiteral("  /tmp/g.wav "));
    w.edit3->setText(QStringLiteral(" 9, "));
    w.CheckBox2->setChecked(true);
    w.CheckBox4->setChecked(false);
    w.CheckBox5->setChecked(true);
    w.Button1->click();
    EXPECT_TRUE(w.isVisible()); // saving leaves the window open

    const ProfileFile ini(kIni);
    EXPECT_EQ(ini.keys(QStringLiteral("MODEM")),
              (QStringList{"name", "ringnum", "wavefile", "settle", "prenum", "vcast", "outpre", "spass"}));
    const struct {
        const char *key;
        const char *value;
    } want[] = {{"name", "Line B"}, {"ringnum", "4"}, {"wavefile", "/tmp/g.wav"},
                {"settle", "1"},    {"prenum", "9,"}, {"vcast", "1"},
                {"outpre", "0"},    {"spass", "1"}};
    for (const auto &kv : want)
        EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QString::fromLatin1(kv.key), QStringLiteral("?")),
                  QString::fromLatin1(kv.value))
            << kv.key;
    EXPECT_EQ(ini.readString(QStringLiteral("depart"), QStringLiteral("part0"), QString()),
              QStringLiteral("家人"));
}

TEST_F(SettingsWindowTest, SavingUnchangedReplacesAVanishedLineWithEmptyName)
{
    WorkFolder::write(kIni, "[MODEM]\r\nsettle=0\r\nname=Old Modem\r\nringnum=abc\r\n");
    Tsetfrm w;
    w.show();
    w.Button1Click();
    const ProfileFile ini(kIni);
    EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QStringLiteral("name"), QStringLiteral("?")),
              QString());
    EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QStringLiteral("settle"), QStringLiteral("?")), "1");
    // No value is checked: the ring count goes back as it was typed.
    EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QStringLiteral("ringnum"), QStringLiteral("?")), "abc");
    EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QStringLiteral("wavefile"), QStringLiteral("?")),
              "ask.wav");
}

TEST_F(SettingsWindowTest, MusicLeadsToTheMusicListAndLeavesWithoutSaving)
{
    WorkFolder::write(kIni, "[MODEM]\r\nringnum=2\r\n");
    QDialog music;
    Tsetfrm w;
    w.setMusicListWindow(&music);
    w.show();
    w.Edit1->setText(QStringLiteral("7"));
    bool musicWasModal = false;
    QTimer::singleShot(0, &music, [&] {
        musicWasModal = music.isVisible() && music.isModal();
        music.accept();
    });
    w.Button4Click();
    EXPECT_TRUE(musicWasModal);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(WorkFolder::read(kIni), QByteArray("[MODEM]\r\nringnum=2\r\n"));
}

TEST_F(SettingsWindowTest, GreetingChooserKeepsItsLastFile)
{
    Tsetfrm w;
    EXPECT_EQ(w.OpenDialog1()->nameFilters(), QStringList{QStringLiteral("MODEM语音（*.WAV） (*.wav)")});
    QString answer;
    w.setGreetingChooserForTesting([&answer] { return answer; });
    w.show();
    const QString chosen = QDir::current().absoluteFilePath(QStringLiteral("hello.wav"));
    const struct {
        QString boxBefore;
        QString dialogGives;
        QString boxAfter;
    } steps[] = {
        {QStringLiteral("ask.wav"), QString(), QStringLiteral("ask.wav")}, // never chosen: unchanged
        {QStringLiteral("ask.wav"), QStringLiteral("hello.wav"), chosen},  // the full path goes in
        {QStringLiteral("other.wav"), QString(), chosen}, // a cancel brings the last one back
    };
    for (const auto &s : steps) {
        w.Edit2->setText(s.boxBefore);
        answer = s.dialogGives;
        w.Button3->click();
        EXPECT_EQ(w.Edit2->text(), s.boxAfter) << s.dialogGives.toStdString();
    }
}

TEST(SettingsWindowNoLine, EmptyListSavesEmptyName)
{
    WorkFolder folder;
    ScriptedLines lines{std::vector<line::ProviderLine>{}};
    Tsetfrm w;
    w.show();
    EXPECT_EQ(w.ComboBox1->count(), 0);
    w.Button1Click();
    EXPECT_EQ(
        ProfileFile(kIni).readString(QStringLiteral("MODEM"), QStringLiteral("name"), QStringLiteral("?")),
        QString());
}

} // namespace
