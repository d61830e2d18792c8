#include "DesignTestSupport.h"

#include "fax/ui/TPageOptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace tollvane::fax::ui {
namespace {

using design::test::MessageBoxAnswerer;

class PageOptionsForm : public design::test::DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        form = std::make_unique<TPageOptionsForm>();
        form->HorzGridSpacingEdit->setText(QStringLiteral("20"));
        form->VertGridSpacingEdit->setText(QStringLiteral("20"));
        form->show();
        QApplication::processEvents();
    }
    std::unique_ptr<TPageOptionsForm> form;
};

TEST_F(PageOptionsForm, StartsWithLetterInInches)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("页面设置"));
    EXPECT_EQ(form->size(), QSize(330, 184));
    ASSERT_EQ(form->PageSizeComboBox->count(), 4);
    EXPECT_EQ(form->PageSizeComboBox->itemText(1), QStringLiteral("Legal (8.5 x 14.0 in)  "));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->PageSizeComboBox->itemText(i).size(), 23);
    EXPECT_EQ(form->PageSizeComboBox->currentIndex(), 0);
    EXPECT_TRUE(form->InchesItem->isChecked());
    EXPECT_FALSE(form->OptionsChanged);
}

TEST_F(PageOptionsForm, ShowsSizesInTheChosenUnit)
{
    struct Case {
        int size;
        bool metric;
        const char *width, *height;
    };
    for (const Case c :
         {Case{0, true, "215.900431800864", "279.400558801118"}, Case{2, true, "210", "297"},
          Case{3, true, "257", "364"}, Case{0, false, "8.5", "11"}, Case{2, false, "8.2677", "11.69289"}}) {
        form->SetMetric(c.metric);
        form->SetPageSize(c.size);
        EXPECT_EQ(form->PageWidthEdit->text(), QString::fromLatin1(c.width)) << c.size << c.metric;
        EXPECT_EQ(form->PageHeightEdit->text(), QString::fromLatin1(c.height)) << c.size << c.metric;
        EXPECT_EQ(form->PageWidthLbl->text(),
                  c.metric ? QStringLiteral("宽度(毫米)") : QStringLiteral("宽度(英寸)"));
        EXPECT_EQ(form->PageHeightLbl->text(),
                  c.metric ? QStringLiteral("高度(毫米)") : QStringLiteral("高度(英寸)"));
    }
    EXPECT_EQ(form->PageWidth(), 8.2677);
}

TEST_F(PageOptionsForm, ChoosingTheUnitRedisplaysAndCountsAsAChange)
{
    QTest::mouseClick(form->MillimetresItem, Qt::LeftButton);
    EXPECT_TRUE(form->Metric());
    EXPECT_EQ(form->PageWidthEdit->text(), QStringLiteral("215.900431800864"));
    EXPECT_TRUE(form->OptionsChanged);
}

TEST_F(PageOptionsForm, BadSpacingsKeepTheDialogOpen)
{
    struct Case {
        const char *horizontal, *vertical, *message;
    };
    for (const Case c : {Case{"0", "20", "Invalid horizontal grid spacing entered."},
                         Case{"-1", "20", "Invalid horizontal grid spacing entered."},
                         Case{"ab", "20", "Invalid horizontal grid spacing entered."},
                         Case{"", "20", "Invalid horizontal grid spacing entered."},
                         Case{"20", "x", "Invalid vertical grid spacing entered."},
                         Case{"20", "00", "Invalid vertical grid spacing entered."}}) {
        form->HorzGridSpacingEdit->setText(QString::fromLatin1(c.horizontal));
        form->VertGridSpacingEdit->setText(QString::fromLatin1(c.vertical));
        MessageBoxAnswerer answerer;
        form->Button1Click();
        EXPECT_EQ(answerer.texts, QStringList{QString::fromLatin1(c.message)})
            << c.horizontal << "/" << c.vertical;
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    form->HorzGridSpacingEdit->setText(QStringLiteral(" 7"));
    form->VertGridSpacingEdit->setText(QStringLiteral("35"));
    MessageBoxAnswerer none;
    form->Button1Click();
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(PageOptionsForm, CancellingAChangeAsks)
{
    {
        MessageBoxAnswerer none;
        form->Button2->click();
        EXPECT_TRUE(none.texts.isEmpty()) << "nothing changed: it closes at once";
        EXPECT_FALSE(form->isVisible());
    }
    form->show();
    QApplication::processEvents();
    EXPECT_FALSE(form->OptionsChanged) << "showing starts without changes";
    QTest::mouseClick(form->ShowGridCheckBox, Qt::LeftButton);
    {
        MessageBoxAnswerer no(QMessageBox::No);
        form->Button2->click();
        EXPECT_EQ(no.texts, QStringList{QStringLiteral("不保存本次设置?")});
        EXPECT_TRUE(form->isVisible());
    }
    {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        form->close(); // the close box asks as well
        EXPECT_EQ(yes.texts, QStringList{QStringLiteral("不保存本次设置?")});
        EXPECT_FALSE(form->isVisible());
    }
}

} // namespace
} // namespace tollvane::fax::ui
