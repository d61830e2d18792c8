#include "DesignTestSupport.h"

#include "fax/FaxConverter.h"
#include "fax/FaxError.h"
#include "fax/FaxReader.h"
#include "fax/ui/TDrawForm.h"
#include "fax/ui/TFaxDesigner.h"
#include "fax/ui/TFaxPanel.h"
#include "fax/ui/TPageOptionsForm.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace tollvane::fax::ui {
namespace {

using design::test::MessageBoxAnswerer;

// A designer window working in a fresh program folder with an unsent box.
class DrawForm : public design::test::DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        m_oldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("FAXs/SENDBOX")));
        QDir::setCurrent(m_home.path());
        form = std::make_unique<TDrawForm>();
        form->chooseOpenFile = [this](QWidget *) {
            ++opens;
            return openAnswer;
        };
        form->chooseSaveFile = [this](QWidget *) {
            ++saves;
            return saveAnswer;
        };
        form->askFaxName = [this](QWidget *) { return faxName; };
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(m_oldCurrent);
    }
    QString path(const QString &name) const { return QDir(m_home.path()).filePath(name); }
    TFaxPanel *panel() const { return form->Designer->FaxPanel(); }

    QTemporaryDir m_home;
    QString m_oldCurrent;
    std::unique_ptr<TDrawForm> form;
    QString openAnswer, saveAnswer, faxName;
    int opens = 0, saves = 0;
};

TEST_F(DrawForm, ShowingStartsAnEmptyDesignInDesignMode)
{
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新建设计页面"));
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->Designer->PageWidthPixels(), form->clientWidth() - 5);
    EXPECT_TRUE(form->ProjectFile.isEmpty());
    for (QToolButton *b : {form->ToolButton12, form->ToolButton3, form->ToolButton4, form->ToolButton9,
                           form->ToolButton10, form->ToolButton17, form->ToolButton7})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(form->ToolButton6->isEnabled());
    EXPECT_FALSE(form->PositionLbl->isVisible());
    EXPECT_EQ(form->GenerationMeter, nullptr);
    const QStringList items{QStringLiteral("新  建"), QStringLiteral("打  开"), QStringLiteral("保  存"),
                            QStringLiteral("另存为"), QStringLiteral("设  置")};
    QStringList shown;
    for (QAction *a : form->Pop2->actions())
        shown << a->text();
    EXPECT_EQ(shown, items);

    form->ToolButton11Click();
    form->hide();
    form->show();
    EXPECT_TRUE(panel()->page().Fields().empty()) << "every showing discards the last design";
}

TEST_F(DrawForm, SelectionDrivesTheButtonsAndThePositionLabel)
{
    form->show();
    form->ToolButton2Click();
    EXPECT_TRUE(form->ToolButton9->isEnabled());
    EXPECT_TRUE(form->ToolButton17->isEnabled());
    EXPECT_FALSE(form->ToolButton10->isEnabled());
    EXPECT_TRUE(form->ToolButton12->isEnabled());
    EXPECT_TRUE(form->PositionLbl->isVisible());
    form->ToolButton11Click();
    EXPECT_FALSE(form->ToolButton9->isEnabled());
    EXPECT_TRUE(form->ToolButton10->isEnabled());
    EXPECT_TRUE(form->PositionLbl->text().startsWith(QStringLiteral("大小(英寸):")));
    form->ToolButton12Click();
    EXPECT_FALSE(form->ToolButton12->isEnabled());
    EXPECT_FALSE(form->PositionLbl->isVisible());
    EXPECT_EQ(panel()->page().Fields().size(), 1u);
}

TEST_F(DrawForm, SwitchingToMillimetresChangesThePositionLabelAtOnce)
{
    form->resize(1024, 700);
    form->MakeDesigner(); // Letter, 1019 x 1320
    panel()->page().LastPoint = {120, 240};
    form->ToolButton11Click();
    // 119.88 pixels per inch across (1019 / 8.5), 120 down (1320 / 11).
    EXPECT_EQ(form->PositionLbl->text(), QStringLiteral("大小(英寸):1.00 x 1.00 当前位置:(1.00, 2.00)"));
    form->runPageOptions = [](TPageOptionsForm &f) {
        EXPECT_EQ(f.HorzGridSpacingEdit->text(), QStringLiteral("20"));
        f.MillimetresItem->click();
        return true;
    };
    form->N33Click();
    EXPECT_TRUE(form->Designer->Metric());
    // The options set Letter again, which makes the page Round(1019 * 11 / 8.5) = 1319 high.
    EXPECT_EQ(form->Designer->PageHeightPixels(), 1319);
    EXPECT_EQ(form->PositionLbl->text(), QStringLiteral("大小(毫米):25.42 x 25.42 当前位置:(25.42, 50.84)"));
}

TEST_F(DrawForm, PageOptionsStretchTheFieldsWithThePage)
{
    form->resize(1024, 700);
    form->MakeDesigner();
    panel()->page().LastPoint = {0, 1000};
    form->ToolButton11Click();
    form->runPageOptions = [](TPageOptionsForm &f) {
        f.SetPageSize(1); // Legal, 14 in
        f.VertGridSpacingEdit->setText(QStringLiteral("7"));
        f.ShowGridCheckBox->setChecked(true);
        return true;
    };
    form->N33Click();
    EXPECT_EQ(form->Designer->PageSizeIndex(), 1);
    EXPECT_EQ(form->Designer->PageHeightPixels(), 1678); // Round(1019 * 14 / 8.5)
    EXPECT_EQ(panel()->page().GridY(), 7);
    EXPECT_TRUE(panel()->page().ShowGrid());
    EXPECT_EQ(panel()->page().Fields()[0]->top, qRound(1000 * 1678 / 1320.0));
    form->runPageOptions = [](TPageOptionsForm &f) {
        f.SetPageSize(3);
        return false;
    };
    form->N33Click();
    EXPECT_EQ(form->Designer->PageSizeIndex(), 1) << "a cancelled dialog changes nothing";
}

TEST_F(DrawForm, SaveAfterOpenWritesTheOpenedFileWithoutADialog)
{
    form->show();
    saveAnswer = path(QStringLiteral("a.fcp"));
    form->N31Click(); // a new design asks for a name
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(form->ProjectFile, saveAnswer);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("传真工程文件：") + saveAnswer);
    ASSERT_TRUE(QFile::exists(saveAnswer));

    form->N29Click();
    EXPECT_TRUE(form->ProjectFile.isEmpty());
    openAnswer = saveAnswer;
    form->N30Click();
    EXPECT_EQ(form->ProjectFile, openAnswer);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("传真工程文件：") + openAnswer);
    form->ToolButton2Click();
    form->N31Click();
    EXPECT_EQ(saves, 1) << "no dialog for a design that has its file";
    design::Design back;
    QFile f(openAnswer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    back.LoadDesign(f);
    EXPECT_EQ(back.page().Fields().size(), 1u);
}

TEST_F(DrawForm, AFileThatIsRefusedLeavesTheDesignAndItsFile)
{
    form->show();
    saveAnswer = path(QStringLiteral("good.fcp"));
    form->ToolButton2Click();
    form->N32Click();
    QFile bad(path(QStringLiteral("bad.fcp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(1100, 'x'));
    bad.close();
    openAnswer = bad.fileName();
    MessageBoxAnswerer answerer;
    form->N30Click();
    EXPECT_EQ(answerer.texts,
              QStringList{QStringLiteral("Version mismatch! Unable to read Fax Cover Page!")});
    EXPECT_EQ(form->ProjectFile, saveAnswer);
    EXPECT_EQ(panel()->page().Fields().size(), 1u);
    openAnswer.clear(); // a cancel
    form->N30Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("传真工程文件：") + bad.fileName());
}

TEST_F(DrawForm, GeneratesALetterPageIntoTheUnsentBox)
{
    form->resize(1024, 700);
    form->MakeDesigner();
    ASSERT_EQ(form->Designer->PageWidthPixels(), 1019);
    ASSERT_EQ(form->Designer->PageHeightPixels(), 1320);
    form->ToolButton2Click();
    design::Field &text = *panel()->page().Fields()[0];
    panel()->page().setText(text, QStringLiteral("日期 $D $T"));
    faxName = QStringLiteral("x");
    int meterMaximum = 0;
    FaxConverter &converter = form->FaxConverter1;
    const auto status = converter.OnStatus;
    converter.OnStatus = [&](const ConverterStatus &s, bool &abort) {
        status(s, abort);
        EXPECT_NE(form->GenerationMeter, nullptr) << "the meter exists while generating";
        if (form->GenerationMeter)
            meterMaximum = form->GenerationMeter->maximum();
    };
    form->ToolButton5Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("已成功生成传真页！"));
    EXPECT_EQ(form->GenerationMeter, nullptr);
    EXPECT_EQ(meterMaximum, 844 * 4 * 1096) << "the meter counts the image's bytes";
    const QString fax = path(QStringLiteral("FAXs/SENDBOX/x.fax"));
    ASSERT_TRUE(QFile::exists(fax));
    FaxReader reader(fax);
    ASSERT_EQ(reader.pageCount(), 1);
    int lines = 0, inked = 0;
    reader.decodePage(1, [&](std::span<const std::uint8_t> line, int width) {
        EXPECT_EQ(width, 1728);
        ++lines;
        inked += std::any_of(line.begin(), line.end(), [](std::uint8_t b) { return b != 0; });
        return true;
    });
    EXPECT_EQ(lines, 1095); // an image of 844 x 1096, its last row not written
    EXPECT_GT(inked, 5);
    EXPECT_EQ(QDir(path(QStringLiteral("FAXs/SENDBOX"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("x.fax")});

    faxName.clear(); // an empty answer does nothing
    form->setWindowTitle(QStringLiteral("t"));
    form->ToolButton5Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("t"));
}

TEST_F(DrawForm, AFailedGenerationLeavesNoHalfWrittenPage)
{
    form->show();
    form->ToolButton11Click();
    const QString fax = path(QStringLiteral("FAXs/SENDBOX/y.fax"));
    QFile old(fax);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older page");
    old.close();
    faxName = QStringLiteral("y");
    // The converter stops part-way, as a full disk would stop it.
    const auto status = form->FaxConverter1.OnStatus;
    form->FaxConverter1.OnStatus = [&](const ConverterStatus &s, bool &abort) {
        status(s, abort);
        abort = s.linesConverted == 100;
    };
    form->setWindowTitle(QStringLiteral("before"));
    EXPECT_THROW(form->ToolButton5Click(), FaxError);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("before"));
    EXPECT_EQ(form->GenerationMeter, nullptr);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an older page"));
    EXPECT_EQ(QDir(path(QStringLiteral("FAXs/SENDBOX"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("y.fax")});

    // A missing unsent box: the converter's error, and no file anywhere.
    form->FaxConverter1.OnStatus = status;
    ASSERT_TRUE(QDir(path(QStringLiteral("FAXs/SENDBOX"))).removeRecursively());
    EXPECT_THROW(form->ToolButton5Click(), FaxError);
    EXPECT_FALSE(QDir(path(QStringLiteral("FAXs/SENDBOX"))).exists());
}

TEST_F(DrawForm, FaxNamesStayInsideTheUnsentBox)
{
    form->show();
    faxName = QStringLiteral("../../evil");
    form->ToolButton5Click();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("../evil.fax"))));
    EXPECT_EQ(QDir(path(QStringLiteral("FAXs/SENDBOX"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".._.._evil.fax")});
}

TEST_F(DrawForm, BackToTheWorkspaceHidesTheWindow)
{
    form->show();
    int back = 0;
    form->OnBackToWorkspace = [&] { ++back; };
    form->ToolButton8Click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(back, 1);
}

} // namespace
} // namespace tollvane::fax::ui
