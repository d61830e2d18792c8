#include "fax/FaxImageInput.h"
#include "fax/FaxConverter.h"
#include "fax/FaxReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace tollvane::fax {
namespace {

struct Decoded {
    std::vector<std::vector<std::uint8_t>> lines;
    std::set<int> widths;
};

Decoded decodeFile(const QString &path)
{
    Decoded d;
    FaxReader reader(path);
    reader.decodePage(1, [&](std::span<const std::uint8_t> line, int width) {
        d.lines.emplace_back(line.begin(), line.end());
        d.widths.insert(width);
        return true;
    });
    return d;
}

bool black(const std::vector<std::uint8_t> &line, int x)
{
    return line[std::size_t(x / 8)] & (0x80 >> (x % 8));
}

int firstBlack(const std::vector<std::uint8_t> &line)
{
    for (int x = 0; x < int(line.size()) * 8; ++x)
        if (black(line, x))
            return x;
    return -1;
}

TEST(FaxImageInput, ThresholdPatternFollowsItsFormula)
{
    EXPECT_EQ(ditherThreshold(0, 0), 0);
    EXPECT_EQ(ditherThreshold(1, 0), 16);
    EXPECT_EQ(ditherThreshold(0, 1), 24);
    EXPECT_EQ(ditherThreshold(1, 1), 8);
    EXPECT_EQ(ditherThreshold(17, 1), ditherThreshold(1, 1)) << "only the lowest four bits count";
    int zeros = 0, highest = 0;
    for (int b = 0; b < 32; ++b)
        for (int a = 0; a < 32; ++a) {
            const int v = ditherThreshold(a, b);
            highest = std::max(highest, v);
            if (v == 0) {
                ++zeros;
                EXPECT_TRUE(a % 16 == 0 && b % 16 == 0) << a << "," << b;
            }
        }
    EXPECT_EQ(zeros, 4);
    EXPECT_EQ(highest, 31); // thresholds 0 .. 310
}

class ImageConversion : public ::testing::Test {
protected:
    Decoded convert(const QImage &image)
    {
        FaxConverter c;
        c.settings.Options = coDoubleWidth | coYield;
        c.settings.LeftMargin = 20;
        c.yield = [] {};
        c.ConvertImage(image, dir.filePath(QStringLiteral("i.fax")));
        return decodeFile(dir.filePath(QStringLiteral("i.fax")));
    }
    QTemporaryDir dir;
};

TEST_F(ImageConversion, BlackPicturesStayWhiteWhereTheThresholdIsZero)
{
    QImage image(64, 33, QImage::Format_RGB32);
    image.fill(Qt::black);
    const Decoded d = convert(image);
    ASSERT_EQ(d.lines.size(), 32u) << "the last row is not written";
    EXPECT_EQ(d.widths, std::set<int>{1728});
    // Double width: pixel x is at 40 + 2x.
    for (int y : {0, 16}) {
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(black(d.lines[std::size_t(y)], 40 + 2 * x), x % 16 != 0) << x << "," << y;
    }
    EXPECT_TRUE(black(d.lines[1], 40)) << "(0, 1) has a threshold above 0";
    EXPECT_FALSE(black(d.lines[0], 40 + 2 * 64)) << "beyond the picture is white";
}

TEST_F(ImageConversion, OnlyDarkColoursBecomeBlack)
{
    QImage image(32, 33, QImage::Format_RGB32);
    image.fill(qRgb(110, 110, 110)); // 330: above every threshold
    const Decoded grey = convert(image);
    for (const auto &line : grey.lines)
        EXPECT_EQ(firstBlack(line), -1);
}

TEST_F(ImageConversion, OneBitPicturesAreCopiedAndTheLeftEdgeStaysStraight)
{
    // A left column alternating black and white: every black pixel of it must land at
    // the same place, 2 x margin, on lines that start black and on those that do not.
    QImage image(844, 11, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int y = 0; y < 11; ++y) {
        image.setPixel(0, y, y % 2 ? 1 : 0);
        image.setPixel(1, y, y % 2 ? 0 : 1);
        image.setPixel(843, y, 0);
    }
    const Decoded d = convert(image);
    ASSERT_EQ(d.lines.size(), 10u);
    EXPECT_EQ(d.widths, std::set<int>{1728});
    for (std::size_t y = 0; y < d.lines.size(); ++y) {
        EXPECT_EQ(firstBlack(d.lines[y]), y % 2 ? 42 : 40) << y;
        EXPECT_TRUE(black(d.lines[y], 40 + 2 * 843)) << "the last column reaches the line's end";
        EXPECT_TRUE(black(d.lines[y], 1727));
    }
    // The other palette order is copied without inverting.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const Decoded swapped = convert(image);
    EXPECT_EQ(firstBlack(swapped.lines[0]), 42);
}

} // namespace
} // namespace tollvane::fax
