#include "fax/FaxPageRender.h"
#include "fax/FaxError.h"
#include "fax/FaxPages.h"
#include "fax/FaxPrintLayout.h"
#include "platform/DateTimeFormat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using tollvane::fax::test::TestPage;

namespace {

QImage mono(int w, int h, const std::vector<QPoint> &black)
{
    QImage image(w, h, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (QPoint p : black)
        image.setPixel(p, 1);
    return image;
}

std::vector<QPoint> blackPixels(const QImage &image)
{
    std::vector<QPoint> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelIndex(x, y) == 1)
                out.emplace_back(x, y);
    return out;
}

TEST(FaxPageRender, QuarterTurnsMoveEveryPixelClockwise)
{
    // 20 × 11 with pixels at three corners and one odd spot: sizes not multiples of 8.
    const QImage src = mono(20, 11, {{0, 0}, {19, 0}, {0, 10}, {13, 4}});
    const struct {
        int turns;
        QSize size;
        std::vector<QPoint> want;
    } cases[] = {
        {0, {20, 11}, {{0, 0}, {19, 0}, {13, 4}, {0, 10}}},
        {1, {11, 20}, {{10, 0}, {0, 0}, {6, 13}, {10, 19}}},
        {2, {20, 11}, {{19, 10}, {0, 10}, {6, 6}, {19, 0}}},
        {3, {11, 20}, {{0, 19}, {0, 0}, {4, 6}, {10, 19}}},
        {5, {11, 20}, {{10, 0}, {0, 0}, {6, 13}, {10, 19}}},
    };
    for (const auto &c : cases) {
        const QImage out = rotateMono(src, c.turns);
        ASSERT_EQ(out.size(), c.size) << c.turns;
        EXPECT_EQ(out.format(), QImage::Format_Mono);
        auto got = blackPixels(out);
        auto want = c.want;
        const auto order = [](QPoint a, QPoint b) {
            return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
        };
        std::sort(got.begin(), got.end(), order);
        std::sort(want.begin(), want.end(), order);
        EXPECT_EQ(got, want) << c.turns;
    }
    // Four quarter turns give the page back.
    QImage back = src;
    for (int i = 0; i < 4; ++i)
        back = rotateMono(back, 1);
    EXPECT_EQ(blackPixels(back), blackPixels(src));
}

TEST(FaxPageRender, StretchedPartMatchesTheWholeStretch)
{
    // A piece drawn for the screen must be the same pixels as the whole page stretched.
    std::vector<QPoint> dots;
    for (int i = 0; i < 60; ++i)
        dots.emplace_back((i * 37) % 100, (i * 53) % 70);
    const QImage src = mono(100, 70, dots);
    for (auto [m, d] : {std::pair{1, 1}, {1, 4}, {3, 4}, {2, 1}, {4, 1}}) {
        const ScaleFactors f{m, d, m, d};
        const QImage whole = scaleMono(src, f);
        const QSize shown = scaledSize(src.size(), f);
        ASSERT_EQ(whole.size(), shown);
        for (const QRect part : {QRect(0, 0, shown.width(), shown.height()), QRect(5, 3, 17, 9),
                                 QRect(shown.width() - 9, shown.height() - 4, 20, 20)}) {
            const QImage piece = stretchedPart(src, shown, part);
            ASSERT_EQ(piece.size(), part.size());
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x) {
                    const QPoint at = part.topLeft() + QPoint(x, y);
                    const int want = whole.rect().contains(at) ? whole.pixelIndex(at) : 0;
                    ASSERT_EQ(piece.pixelIndex(x, y), want)
                        << m << "/" << d << " at " << at.x() << "," << at.y();
                }
        }
    }
}

TEST(FaxPageRender, RendersAPageOfAFileAndRefusesEmptyOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.fax");
    test::writeFaxPages(
        path, {{40, false, {QRect(0, 0, 16, 10)}}, {80, true, {QRect(100, 20, 8, 8)}}, {30, false, {}}});
    PageImageOptions half;
    half.halfWidthStandard = true;
    const RenderedPage one = renderFaxPage(path, 1, half);
    EXPECT_FALSE(one.fine);
    EXPECT_EQ(one.image.height(), 40);
    const RenderedPage two = renderFaxPage(path, 2, half, 1);
    EXPECT_TRUE(two.fine);
    EXPECT_EQ(two.image.width(), 80); // turned: the page's lines run down
    // A page of white lines still is a page; a page number past the end is not.
    EXPECT_EQ(renderFaxPage(path, 3, {}).image.height(), 30);
    EXPECT_THROW(renderFaxPage(path, 4, {}), FaxError);
    EXPECT_THROW(renderFaxPage(dir.filePath("missing.fax"), 1, {}), FaxError);
}

TEST(FaxPrintLayout, TagsRunToTheNextSpace)
{
    tollvane::datetime::setFormatsForTesting(QStringLiteral("yyyy-M-d"), QStringLiteral("HH:mm:ss"));
    const PrintTagValues v{QStringLiteral("06190001.FAX"), 2, 5,
                           QDateTime(QDate(2005, 6, 19), QTime(14, 3, 7))};
    const struct {
        const char *text;
        const char *want;
    } cases[] = {
        {"FILE: $F", "FILE: 06190001.FAX"},
        {"PAGE: $P of $N", "PAGE: 2 of 5"},
        {"$D $T", "2005-6-19 14:03:07"},
        {"a $X b", "a  b"},
        {"$Fx $P", " 2"},
        {"cost $", "cost "},
        {"no tags", "no tags"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expandPrintTags(QString::fromUtf8(c.text), v), QString::fromUtf8(c.want)) << c.text;
    tollvane::datetime::setFormatsForTesting({}, {});
}

TEST(FaxPrintLayout, PagesKeepTheirTrueProportions)
{
    const QRectF area(0, 0, 800, 1200);
    // A fine page of 2200 lines and a standard one of 1100 lines are the same paper size.
    const QRectF fine = fitPageInto({1728, 2200}, true, area);
    const QRectF standard = fitPageInto({1728, 1100}, false, area);
    EXPECT_NEAR(fine.width(), standard.width(), 0.01);
    EXPECT_NEAR(fine.height(), standard.height(), 0.01);
    EXPECT_NEAR(fine.height() / fine.width(), (2200 / 196.0) / (1728 / 204.0), 1e-6);
    EXPECT_TRUE(area.contains(fine));
    // Limited by the width, and centred across when the height limits.
    EXPECT_DOUBLE_EQ(fine.width(), 800);
    const QRectF wide = fitPageInto({1728, 2200}, true, QRectF(0, 0, 2000, 500));
    EXPECT_DOUBLE_EQ(wide.height(), 500);
    EXPECT_NEAR(wide.center().x(), 1000, 0.01);
}

} // namespace
