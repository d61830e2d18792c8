#include "fax/FaxError.h"
#include "fax/FaxPages.h"
#include "fax/ui/TApdFaxViewer.h"
#include "platform/MessagePump.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tollvane;
using fax::test::TestPage;
using fax::ui::TApdFaxViewer;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer.resize(600, 400);
        viewer.SetAutoScaleMode(fax::ui::asHalfWidth);
        viewer.OnPageChange = [this](TApdFaxViewer *) { ++pageChanges; };
        viewer.OnViewerError = [this](TApdFaxViewer *, const QString &m) { errors << m; };
    }
    QString file(const char *name, const std::vector<TestPage> &pages)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        fax::test::writeFaxPages(path, pages);
        return path;
    }
    void rendered()
    {
        ASSERT_TRUE(waitUntil([this] { return !viewer.Busy(); }, 10000));
    }
    bool black(int x, int y) const { return viewer.PageImage().pixelIndex(x, y) == 1; }

    QTemporaryDir dir;
    TApdFaxViewer viewer;
    int pageChanges = 0;
    QStringList errors;
};

TEST_F(ViewerTest, StandardPagesAreHalvedInWidthFinePagesAreNot)
{
    // Black at 1001 only: the used part ends in byte 125, so the image is 1008 pixels wide.
    const QRect dot(1001, 5, 1, 1);
    const QString path = file("p.fax", {{20, false, {dot}}, {20, true, {dot}}});
    viewer.SetFileName(path);
    rendered();
    ASSERT_EQ(viewer.PageImage().size(), QSize(504, 20));
    EXPECT_TRUE(black(500, 5)); // 1000 and 1001 became 500: black when either is
    EXPECT_FALSE(black(501, 5));
    viewer.SetCurrentPageNo(2);
    rendered();
    ASSERT_EQ(viewer.PageImage().size(), QSize(1008, 20));
    EXPECT_TRUE(black(1001, 5));
    EXPECT_FALSE(black(1000, 5));

    viewer.SetAutoScaleMode(fax::ui::asNone);
    viewer.SetCurrentPageNo(1);
    rendered();
    EXPECT_EQ(viewer.PageImage().width(), 1008);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ViewerTest, ScalingStretchesByTheFactorsOnlyWhenOn)
{
    viewer.SetFileName(file("p.fax", {{100, true, {QRect(0, 0, 200, 10)}}}));
    rendered();
    const QSize page = viewer.PageImage().size(); // 208 × 100
    viewer.BeginViewUpdate();
    viewer.SetHorizMult(3);
    viewer.SetHorizDiv(4);
    viewer.SetVertMult(8);
    viewer.SetVertDiv(1);
    viewer.EndViewUpdate();
    EXPECT_EQ(viewer.ShownSize(), page); // Scaling off: 1:1
    viewer.SetScaling(true);
    EXPECT_EQ(viewer.ShownSize(), QSize(page.width() * 3 / 4, page.height() * 8));
    EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), page.height() * 8 - viewer.viewport()->height());
}

TEST_F(ViewerTest, ChangesInsideOneUpdateDecodeOnceAndZoomOrTurnsNever)
{
    const QString path = file("p.fax", {{50, false, {QRect(8, 8, 30, 4)}}, {50, false, {}}});
    viewer.BeginViewUpdate();
    viewer.SetFileName(path);
    viewer.SetCurrentPageNo(2);
    viewer.SetCurrentPageNo(1);
    viewer.RotateTo(1);
    viewer.SetScaling(true);
    viewer.SetHorizMult(2);
    EXPECT_EQ(viewer.DecodeCount(), 0);
    viewer.EndViewUpdate();
    rendered();
    EXPECT_EQ(viewer.DecodeCount(), 1);
    EXPECT_EQ(viewer.PageImage().size(), QSize(50, 24)); // turned a quarter
    viewer.RotateTo(2);
    viewer.SetVertMult(4);
    rendered();
    EXPECT_EQ(viewer.DecodeCount(), 1);
    EXPECT_EQ(viewer.PageImage().size(), QSize(24, 50));
    // Opening shows page 1 unrotated at factors 1.
    viewer.SetFileName(path);
    EXPECT_EQ(viewer.Rotation(), 0);
    EXPECT_EQ(viewer.HorizMult(), 1);
    EXPECT_EQ(viewer.VertMult(), 1);
    rendered();
    EXPECT_EQ(viewer.DecodeCount(), 2);
}

TEST_F(ViewerTest, PagesFilesAndTheirFailures)
{
    EXPECT_EQ(viewer.PageTotal(), 0);
    EXPECT_EQ(viewer.CurrentPageNo(), 0);
    const QString good = file("good.fax", {{10, false, {}}, {10, false, {}}});
    QFile junk(dir.filePath("junk.fax"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no fax");
    junk.close();
    for (const QString &bad : {dir.filePath("junk.fax"), dir.filePath("missing.fax"), dir.path()})
        EXPECT_THROW(viewer.SetFileName(bad), fax::FaxError) << bad.toStdString();
    EXPECT_EQ(pageChanges, 0);

    viewer.SetFileName(good);
    EXPECT_EQ(viewer.PageTotal(), 2);
    EXPECT_EQ(viewer.CurrentPageNo(), 1);
    EXPECT_EQ(pageChanges, 1);
    for (int page : {0, 3, -1})
        EXPECT_THROW(viewer.SetCurrentPageNo(page), fax::FaxError);
    EXPECT_EQ(viewer.CurrentPageNo(), 1);
    EXPECT_THROW(viewer.SetFileName(dir.filePath("junk.fax")), fax::FaxError);
    EXPECT_EQ(viewer.FileName(), good); // a failed open leaves the file shown

    viewer.SetFileName(QString());
    EXPECT_EQ(viewer.PageTotal(), 0);
    EXPECT_EQ(viewer.CurrentPageNo(), 0);
    EXPECT_EQ(pageChanges, 2);
}

TEST_F(ViewerTest, AMissingPageIsAViewerErrorNotAnOpenError)
{
    // The header promises three pages; the file ends after the first.
    const QString path = file("cut.fax", {{10, false, {QRect(0, 0, 8, 8)}}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(32);
    f.write("\x03\x00", 2);
    f.close();
    viewer.SetFileName(path);
    rendered();
    EXPECT_TRUE(errors.isEmpty());
    viewer.SetCurrentPageNo(3);
    rendered();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(viewer.PageImage().isNull());
    viewer.SetCurrentPageNo(1); // and the viewer goes on
    rendered();
    EXPECT_FALSE(viewer.PageImage().isNull());
}

TEST_F(ViewerTest, SelectionIsCopiedAsAMonochromePicture)
{
    viewer.SetFileName(file("p.fax", {{300, true, {QRect(40, 40, 20, 20), QRect(200, 0, 8, 8)}}}));
    rendered();
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTest::mousePress(viewer.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(viewer.viewport(), QPoint(70, 80));
    QTest::mouseRelease(viewer.viewport(), Qt::LeftButton, {}, QPoint(70, 80));
    EXPECT_EQ(viewer.Selection(), QRect(QPoint(30, 30), QPoint(70, 80)));
    viewer.CopySelection();
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(41, 51));
    EXPECT_TRUE(copied.allGray());
    EXPECT_EQ(copied.pixelColor(15, 15), QColor(Qt::black)); // page (45, 45)
    EXPECT_EQ(copied.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(viewer.SelectionImage().format(), QImage::Format_Mono);

    viewer.SelectWholePage();
    EXPECT_EQ(viewer.Selection().size(), viewer.ShownSize());
}

TEST_F(ViewerTest, PageKeysTurnThePageAtTheEnds)
{
    viewer.SetFileName(file("p.fax", {{900, true, {}}, {900, true, {}}}));
    rendered();
    QScrollBar *v = viewer.verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    QTest::keyClick(&viewer, Qt::Key_PageDown); // scrolls within the page
    EXPECT_EQ(viewer.CurrentPageNo(), 1);
    EXPECT_GT(v->value(), 0);
    QTest::keyClick(&viewer, Qt::Key_End);
    QTest::keyClick(&viewer, Qt::Key_PageDown); // at the bottom: the next page, at its top
    EXPECT_EQ(viewer.CurrentPageNo(), 2);
    rendered();
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(&viewer, Qt::Key_PageUp); // at the top: the previous page, at its bottom
    EXPECT_EQ(viewer.CurrentPageNo(), 1);
    rendered();
    EXPECT_EQ(v->value(), v->maximum());
}

} // namespace
