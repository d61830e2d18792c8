#include "WaveBuilder.h"

#include "voiceconv/ui/TPcmcovfrm.h"

#include "platform/ErrorReport.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tollvane;
using namespace tollvane::voiceconv;

namespace {

struct Seen {
    TPcmcovfrm::MessageKind kind;
    QString text;
};

class PcmcovfrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.showMessage = [this](TPcmcovfrm::MessageKind kind, const QString &text) { seen.push_back({kind, text}); };
        setErrorReporter([this](const QString &text) { reported << text; });
    }
    void TearDown() override { setErrorReporter({}); }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    QTemporaryDir dir;
    TPcmcovfrm form;
    std::vector<Seen> seen;
    QStringList reported;
};

} // namespace

TEST_F(PcmcovfrmTest, EmptyBoxTouchesNothing)
{
    form.Edit1->setText(dir.filePath("a.wav"));
    click(form.Button4);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("未指定转换文件或保存路径！"));
    EXPECT_EQ(form.Edit1->text(), dir.filePath("a.wav"));
}

TEST_F(PcmcovfrmTest, OutcomesAndTheirMessages)
{
    WaveBuilder good;
    good.chunk("fmt ", WaveBuilder::fmt(1, 2, 44100, 16)).chunk("data", QByteArray(44100 * 4, '\0'));
    ASSERT_TRUE(good.save(dir.filePath("good.wav")));
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a wave");
    junk.close();
    WaveBuilder adpcm;
    adpcm.chunk("fmt ", WaveBuilder::fmt(2, 1, 8000, 4)).chunk("data", QByteArray(10, '\0'));
    ASSERT_TRUE(adpcm.save(dir.filePath("adpcm.wav")));

    struct Case {
        const char *source;
        TPcmcovfrm::MessageKind kind;
        QString text;
        bool targetWritten;
    } cases[] = {
        {"good.wav", TPcmcovfrm::MessageKind::Information, QStringLiteral("转换成功!"), true},
        {"missing.wav", TPcmcovfrm::MessageKind::Error, QStringLiteral("转换错误!"), false},
        {"adpcm.wav", TPcmcovfrm::MessageKind::Error, QStringLiteral("转换错误!"), false},
    };
    for (const Case &c : cases) {
        seen.clear();
        QFile::remove(dir.filePath("out.wav"));
        form.Edit1->setText(dir.filePath(c.source));
        form.Edit2->setText(dir.filePath("out.wav"));
        click(form.Button4);
        ASSERT_EQ(seen.size(), 1u) << c.source;
        EXPECT_EQ(seen[0].kind, c.kind) << c.source;
        EXPECT_EQ(seen[0].text, c.text) << c.source;
        EXPECT_EQ(QFile::exists(dir.filePath("out.wav")), c.targetWritten) << c.source;
        EXPECT_TRUE(form.Edit1->text().isEmpty() && form.Edit2->text().isEmpty()) << c.source;
    }

    // Not a wave file: the general error report, and both boxes keep their text.
    seen.clear();
    form.Edit1->setText(dir.filePath("junk.wav"));
    form.Edit2->setText(dir.filePath("out.wav"));
    click(form.Button4);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(reported, QStringList{QStringLiteral("Invalid wave file...")});
    EXPECT_EQ(form.Edit1->text(), dir.filePath("junk.wav"));
    EXPECT_EQ(form.Edit2->text(), dir.filePath("out.wav"));
}

TEST_F(PcmcovfrmTest, SecondClickDuringAConversionStartsNothing)
{
    WaveBuilder good;
    good.chunk("fmt ", WaveBuilder::fmt(1, 1, 8000, 16)).chunk("data", QByteArray(16000 * 3, '\0'));
    ASSERT_TRUE(good.save(dir.filePath("good.wav")));
    int nested = 0;
    form.hooks.freeSpace = [&](const QString &) {
        // Runs between blocks, where window messages are handled: click again.
        if (form.converting() && nested++ == 0)
            form.Button4Click();
        return std::optional<std::int64_t>(1LL << 40);
    };
    form.Edit1->setText(dir.filePath("good.wav"));
    form.Edit2->setText(dir.filePath("out.wav"));
    form.Button4Click();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("转换成功!"));
}

TEST_F(PcmcovfrmTest, TargetTypedOverDuringTheConversionDoesNotChangeTheOutcome)
{
    WaveBuilder good;
    good.chunk("fmt ", WaveBuilder::fmt(1, 1, 8000, 16)).chunk("data", QByteArray(16000 * 2, '\0'));
    ASSERT_TRUE(good.save(dir.filePath("good.wav")));
    form.hooks.freeSpace = [&](const QString &) {
        // Between blocks the user edits the target box.
        form.Edit2->setText(dir.filePath("typed-meanwhile.wav"));
        return std::optional<std::int64_t>(1LL << 40);
    };
    form.Edit1->setText(dir.filePath("good.wav"));
    form.Edit2->setText(dir.filePath("out.wav"));
    form.Button4Click();
    EXPECT_TRUE(QFile::exists(dir.filePath("out.wav")));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, TPcmcovfrm::MessageKind::Information);
    EXPECT_EQ(seen[0].text, QStringLiteral("转换成功!"));
}

TEST_F(PcmcovfrmTest, CaptionsLabelsAndDialogs)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("语音格式转换"));
    QStringList labels;
    for (const QLabel *l : form.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("源 文 件")));
    EXPECT_TRUE(labels.contains(QStringLiteral("目标文件")));
    EXPECT_EQ(form.Button2->text(), QStringLiteral(":"));
    EXPECT_EQ(form.Button3->text(), QStringLiteral(":"));
    EXPECT_EQ(form.Button4->text(), QStringLiteral("转换"));
    EXPECT_EQ(form.Button5->text(), QStringLiteral("退出"));
    EXPECT_EQ(form.waveopendlg()->windowTitle(), QStringLiteral("选择要转换的WAV文件"));
    EXPECT_EQ(form.waveopendlg()->nameFilters(), QStringList{QStringLiteral("Wave-Files(*.wav)")});
    EXPECT_EQ(form.waveopendlg()->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(form.savedlg()->windowTitle(), QStringLiteral("指定保存路径："));
    EXPECT_EQ(form.savedlg()->nameFilters(), QStringList{QStringLiteral("WAV文件(*.wav)")});
    EXPECT_EQ(form.savedlg()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(form.savedlg()->defaultSuffix(), QStringLiteral("wav"));
    EXPECT_EQ(form.MMWaveFile1.InputBufferSize(), 100000);
}
