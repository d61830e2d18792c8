#include "DesignTestSupport.h"

#include "fax/design/DesignError.h"
#include "fax/ui/TFaxDesigner.h"
#include "fax/ui/TFaxPanel.h"
#include "fax/ui/TFaxScrollBox.h"
#include "fax/ui/TImageField.h"
#include "fax/ui/TRuler.h"
#include "fax/ui/TStretchHandle.h"
#include "fax/ui/TTextField.h"

#include <QBuffer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace tollvane::fax::ui {
namespace {

using design::test::MessageBoxAnswerer;

class FaxDesignerWidget : public design::test::DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        designer.resize(500, 400);
        designer.show();
        panel = designer.FaxPanel();
        panel->OnSelectionChange = [this](bool on) { selections.push_back(on); };
        panel->OnFieldMoved = [this](int l, int t, int w, int h) { moved.emplace_back(l, t, w, h); };
        QApplication::processEvents();
    }
    TFaxDesigner designer;
    TFaxPanel *panel = nullptr;
    std::vector<bool> selections;
    std::vector<QRect> moved;
};

TEST_F(FaxDesignerWidget, CreatesTheLetterPageWithItsRulers)
{
    EXPECT_EQ(designer.PageWidthPixels(), 600);
    EXPECT_EQ(designer.PageHeightPixels(), 776);
    EXPECT_EQ(designer.PageWidthInches(), 8.5);
    EXPECT_EQ(designer.PageHeightInches(), 11.0);
    EXPECT_TRUE(designer.Untitled());
    EXPECT_EQ(panel->size(), QSize(600, 776));
    EXPECT_EQ(designer.HorzRuler()->height(), 16);
    EXPECT_EQ(designer.VertRuler()->width(), 16);
    // No longer than the part of the page in view.
    EXPECT_LE(designer.HorzRuler()->width(), designer.ScrollBox()->viewport()->width());
    EXPECT_EQ(designer.HorzRuler()->LengthPixels(), 600);
}

TEST_F(FaxDesignerWidget, GripsSitAroundTheSelectedField)
{
    panel->page().LastPoint = {50, 60};
    TBaseField *f = panel->AddImageField();
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(f->geometry(), QRect(50, 60, 120, 120));
    const std::array<int, 8> order{9, 5, 6, 2, 8, 4, 7, 3};
    const QPoint expected[8] = {{48, 58},   {108, 58},  {167, 58}, {167, 118},
                                {167, 177}, {108, 177}, {48, 177}, {48, 118}};
    for (int i = 0; i < 8; ++i) {
        TStretchHandle *g = f->Grips()[std::size_t(i)];
        EXPECT_EQ(g->GripCode(), order[std::size_t(i)]);
        EXPECT_EQ(g->geometry(), QRect(expected[i], QSize(5, 5))) << g->GripCode();
        EXPECT_TRUE(g->isVisible());
    }
    EXPECT_EQ(f->Grips()[0]->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(f->Grips()[2]->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(f->Grips()[1]->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(f->Grips()[3]->cursor().shape(), Qt::SizeHorCursor);
    panel->page().LastPoint = {300, 300};
    panel->AddImageField();
    EXPECT_FALSE(f->Grips()[0]->isVisible()) << "adding a field leaves one selected";
}

TEST_F(FaxDesignerWidget, MouseDragsAFieldAndTheRulersFollow)
{
    panel->page().LastPoint = {50, 60};
    TBaseField *f = panel->AddImageField();
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(400, 500));
    EXPECT_FALSE(f->Selected());
    selections.clear();
    moved.clear();
    QTest::mouseMove(f, QPoint(10, 10));
    QTest::mousePress(f, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), f->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(f, &move);
    QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(f->geometry(), QRect(80, 80, 120, 120));
    EXPECT_TRUE(f->Selected());
    EXPECT_EQ(selections, std::vector<bool>{true});
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back(), QRect(80, 80, 120, 120));
    EXPECT_EQ(designer.HorzRuler()->MarkStart(), 80);
    EXPECT_EQ(designer.HorzRuler()->MarkEnd(), 200);
    EXPECT_EQ(designer.VertRuler()->MarkEnd(), 200);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(400, 500));
    EXPECT_EQ(designer.HorzRuler()->MarkStart(), -1);
    EXPECT_EQ(selections.back(), false);
}

TEST_F(FaxDesignerWidget, ScrollingMovesTheRulers)
{
    designer.resize(200, 200);
    QApplication::processEvents();
    designer.ScrollBox()->horizontalScrollBar()->setValue(120);
    designer.ScrollBox()->verticalScrollBar()->setValue(33);
    EXPECT_EQ(designer.HorzRuler()->Offset(), 120);
    EXPECT_EQ(designer.VertRuler()->Offset(), 33);
}

TEST_F(FaxDesignerWidget, TextBoxesTakeTypingOnlyInEditMode)
{
    auto *t = qobject_cast<TTextField *>(panel->AddTextField());
    ASSERT_NE(t, nullptr);
    designer.activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(t->TextBox()->hasFocus()) << "design mode takes the focus away again";
    EXPECT_TRUE(t->TextBox()->isReadOnly());
    panel->SetEditMode(true);
    QApplication::processEvents();
    EXPECT_TRUE(t->TextBox()->hasFocus());
    EXPECT_FALSE(t->TextBox()->isReadOnly());
    QTest::keyClicks(t->TextBox(), QStringLiteral("hello $D"));
    EXPECT_EQ(t->model().text, QStringLiteral("hello $D"));
    panel->SetEditMode(false);
    panel->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(t->TextBox()->isReadOnly());
}

TEST_F(FaxDesignerWidget, ChoosingAFontFitsTheHeightToTheLines)
{
    auto *t = qobject_cast<TTextField *>(panel->AddTextField());
    panel->page().setText(t->model(), QStringLiteral("one\ntwo\nthree"));
    panel->dialogs.chooseFont = [](QWidget *, const ChosenFont &current) {
        EXPECT_EQ(current.font.pixelSize(), 15);
        QFont f(QStringLiteral("黑体"));
        f.setPixelSize(20);
        f.setBold(true);
        return std::optional<ChosenFont>(ChosenFont{f, Qt::red});
    };
    moved.clear();
    QTest::mouseDClick(t->TextBox()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(t->model().font.Height, -20);
    EXPECT_TRUE(t->model().font.Bold);
    EXPECT_EQ(t->model().font.Color, 0x000000FFu);
    EXPECT_EQ(t->height(), 3 * t->model().LineHeight() + 4);
    EXPECT_FALSE(moved.empty());
}

TEST_F(FaxDesignerWidget, PicturesThatCannotBeReadLeaveTheOldOne)
{
    QTemporaryDir dir;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QString good = dir.filePath(QStringLiteral("good.JPG"));
    ASSERT_TRUE(picture.save(good, "JPG"));
    const QString bad = dir.filePath(QStringLiteral("bad.jpeg"));
    QFile(bad).open(QIODevice::WriteOnly);
    auto *img = qobject_cast<TImageField *>(panel->AddImageField());
    panel->dialogs.openPictureFile = [&](QWidget *) { return good; };
    img->LoadPicture();
    EXPECT_EQ(img->model().picture.size(), QSize(30, 20));
    panel->dialogs.openPictureFile = [&](QWidget *) { return bad; };
    EXPECT_THROW(img->LoadPicture(), design::DesignError);
    EXPECT_EQ(img->model().picture.size(), QSize(30, 20));
}

TEST_F(FaxDesignerWidget, LoadingAnotherVersionShowsTheMessageAndKeepsTheDesign)
{
    panel->AddTextField();
    QByteArray bytes = designer.design().SaveDesign();
    bytes[1] = '2';
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(designer.LoadDesign(buffer));
    EXPECT_EQ(answerer.texts,
              QStringList{QStringLiteral("Version mismatch! Unable to read Fax Cover Page!")});
    EXPECT_EQ(designer.design().page().Fields().size(), 1u);
}

TEST_F(FaxDesignerWidget, LoadingReplacesTheFieldWidgets)
{
    panel->AddTextField();
    panel->AddImageField();
    QByteArray bytes = designer.design().SaveDesign();
    panel->AddImageField();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(designer.LoadDesign(buffer));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old widgets go
    EXPECT_EQ(panel->findChildren<TBaseField *>().size(), 2);
    EXPECT_EQ(panel->findChildren<TStretchHandle *>().size(), 16);
}

} // namespace
} // namespace tollvane::fax::ui
