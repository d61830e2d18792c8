#include "FaxTestSupport.h"

#include "fax/FaxPageImage.h"
#include "fax/FaxWriter.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

QByteArray onePage(const std::vector<Line> &lines, std::uint16_t flags = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    FaxWriter w;
    w.create(buffer);
    w.setPageFlags(flags);
    for (const Line &l : lines)
        w.addLine(l, 1728, {0, false});
    w.endPage();
    w.finish("");
    return bytes;
}

PageImage imageOf(const QByteArray &file, const PageImageOptions &options = {})
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    FaxReader reader(buffer);
    return decodePageImage(reader, 1, options);
}

bool black(const QImage &img, int x, int y)
{
    return img.pixelIndex(x, y) == 1;
}

struct WidthCase {
    std::vector<std::pair<int, int>> black;
    int width;
};

TEST(FaxPageImage, WidthIsTheWidestUsedPartInEvenBytes)
{
    const std::vector<WidthCase> cases = {
        {{}, 16},               // no black pixel at all
        {{{0, 1}}, 16},         // one byte used
        {{{15, 16}}, 16},       // second byte
        {{{16, 17}}, 32},       // third byte rounds up to four
        {{{100, 101}}, 112},    // byte 12 -> 13 bytes -> 14
        {{{1727, 1728}}, 1728}, // the last pixel
    };
    for (const WidthCase &c : cases) {
        const PageImage pi = imageOf(onePage({Line(216, 0), lineWith(c.black), Line(216, 0)}));
        ASSERT_FALSE(pi.image.isNull());
        EXPECT_EQ(pi.image.width(), c.width);
        EXPECT_EQ(pi.image.height(), 3);
        EXPECT_EQ(pi.image.format(), QImage::Format_Mono);
    }
}

TEST(FaxPageImage, PixelsAreTheDecodedLines)
{
    const auto lines = randomLines(12, 4, 6);
    const PageImage pi = imageOf(onePage(lines));
    ASSERT_EQ(pi.image.width(), 1728);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 1728; ++x)
            ASSERT_EQ(black(pi.image, x, y), pixel(lines[std::size_t(y)], x)) << x << "," << y;
    EXPECT_EQ(pi.image.color(0), qRgb(255, 255, 255));
    EXPECT_EQ(pi.image.color(1), qRgb(0, 0, 0));
}

TEST(FaxPageImage, PageWithoutLinesGivesNoImage)
{
    EXPECT_TRUE(imageOf(onePage({})).image.isNull());
}

TEST(FaxPageImage, HalfWidthOrsPairsOnStandardPagesOnly)
{
    // Pixel pairs (0,1) (2,3) ...: black in the first, in the second, in both, in none.
    const std::vector<Line> lines = {lineWith({{0, 1}, {3, 4}, {4, 6}, {31, 32}})};
    PageImageOptions halve;
    halve.halfWidthStandard = true;
    const QImage standard = imageOf(onePage(lines), halve).image;
    ASSERT_EQ(standard.width(), 16 / 2 * 2); // 4 bytes wide, halved to 16 pixels
    const std::vector<bool> expected = {true,  true,  true,  false, false, false, false, false,
                                        false, false, false, false, false, false, false, true};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(black(standard, x, 0), bool(expected[std::size_t(x)])) << x;
    const QImage fine = imageOf(onePage(lines, kPageFine), halve).image;
    EXPECT_EQ(fine.width(), 32);
    EXPECT_TRUE(black(fine, 31, 0));
}

TEST(FaxPageImage, ScaleFactorsStretchBothWays)
{
    const auto lines = randomLines(10, 9, 5);
    const QImage base = imageOf(onePage(lines)).image;
    struct Case {
        ScaleFactors f;
        int w, h;
    };
    for (const Case &c : {Case{{2, 1, 3, 1}, 3456, 30}, Case{{1, 4, 1, 2}, 432, 5},
                          Case{{3, 4, 5, 10}, 1296, 5}, Case{{100, 100, 100, 100}, 1728, 10}}) {
        PageImageOptions o;
        o.scale = c.f;
        const QImage img = imageOf(onePage(lines), o).image;
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        for (int y = 0; y < c.h; y += 3)
            for (int x = 0; x < c.w; x += 7)
                ASSERT_EQ(black(img, x, y), black(base, x * 1728 / c.w, y * 10 / c.h)) << x << "," << y;
    }
}

TEST(FaxPageImage, HalvingComesBeforeScaling)
{
    PageImageOptions o;
    o.halfWidthStandard = true;
    o.scale = {2, 1, 1, 1};
    const QImage img = imageOf(onePage({lineWith({{0, 1728}})}), o).image;
    EXPECT_EQ(img.width(), 1728);
}

} // namespace
