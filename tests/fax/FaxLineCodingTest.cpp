#include "FaxTestSupport.h"

#include "fax/FaxError.h"
#include "fax/FaxLineEncoder.h"

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

constexpr int W = codes::kWhite;
constexpr int B = codes::kBlack;

TEST(FaxLineCoding, AllWhiteLineIsTheSixBytes)
{
    FaxLineEncoder enc;
    const Line white(216, 0);
    for (const LineCoding coding : {LineCoding{50, false}, LineCoding{0, false}, LineCoding{20, true}}) {
        const auto out = enc.encode(white, 1728, coding);
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
                  std::vector<std::uint8_t>(kWhiteLine.begin(), kWhiteLine.end()));
    }
}

struct RunCase {
    const char *name;
    std::vector<std::pair<int, int>> black; // black pixel ranges of the raster line
    LineCoding coding;
    std::vector<CodedWord> runs; // expected runs, colour and length
};

class FaxLineRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(FaxLineRuns, CodesTheExpectedRuns)
{
    const RunCase &c = GetParam();
    FaxLineEncoder enc;
    const auto out = enc.encode(lineWith(c.black), 1728, c.coding);
    EXPECT_EQ(codedRuns(out), c.runs);
    int total = 0;
    for (const CodedWord &r : c.runs)
        total += r.run;
    EXPECT_EQ(total, 1728) << "every coded line covers the full width";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaxLineRuns,
    ::testing::Values(
        RunCase{"marginJoinsFirstWhiteRun", {{100, 200}}, {50, false}, {{W, 150}, {B, 100}, {W, 1478}}},
        RunCase{"blackFirstPixelGetsMarginRunAlone", {{0, 10}}, {50, false}, {{W, 50}, {B, 10}, {W, 1668}}},
        RunCase{"blackOnlyInUncodedTailIsWhite", {{1700, 1728}}, {50, false}, {{W, 1728}}},
        RunCase{"lastCodedPixelIsKept", {{1677, 1678}}, {50, false}, {{W, 1727}, {B, 1}}},
        RunCase{"lastExaminedPixelIsNeverEmitted", {{1678, 1679}}, {50, false}, {{W, 1728}}},
        RunCase{"blackToTheLastCodedPixel", {{1000, 1728}}, {50, false}, {{W, 1050}, {B, 678}}},
        RunCase{"noMarginCodesEveryPixel", {{1720, 1728}}, {0, false}, {{W, 1720}, {B, 8}}},
        RunCase{"noMarginAllBlack", {{0, 1728}}, {0, false}, {{W, 0}, {B, 1728}}},
        RunCase{"singlePixelRuns", {{0, 1}, {2, 3}}, {1725, false}, {{W, 1725}, {B, 1}, {W, 1}, {B, 1}}},
        RunCase{
            "doubleWidthDoublesMarginWithFirstRun", {{10, 20}}, {20, true}, {{W, 60}, {B, 20}, {W, 1648}}},
        RunCase{
            "doubleWidthBlackStartDoublesMarginToo", {{0, 5}}, {20, true}, {{W, 40}, {B, 10}, {W, 1678}}},
        RunCase{"doubleWidthOddMarginIsDoubledEven", {{0, 5}}, {21, true}, {{W, 42}, {B, 10}, {W, 1676}}},
        RunCase{"doubleWidthManyRuns",
                {{0, 3}, {5, 6}, {100, 101}},
                {20, true},
                {{W, 40}, {B, 6}, {W, 4}, {B, 2}, {W, 188}, {B, 2}, {W, 1486}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FaxLineCoding, DoubleWidthPutsEveryPixelAtTwiceItsPlaceBehindTheMargin)
{
    // A left column alternating black and white: both kinds of line must start their
    // picture at 2 * margin, or the column turns jagged.
    FaxLineEncoder enc;
    for (const bool black : {true, false}) {
        const Line l = black ? lineWith({{0, 1}, {10, 12}}) : lineWith({{1, 2}, {10, 12}});
        std::vector<CodedWord> runs = codedRuns(enc.encode(l, 1728, {20, true}));
        int x = 0, firstBlack = -1, total = 0;
        for (const CodedWord &r : runs) {
            if (r.colour == B && firstBlack < 0)
                firstBlack = x;
            x += r.run;
            total += r.run;
        }
        EXPECT_EQ(firstBlack, black ? 40 : 42);
        EXPECT_EQ(total, 1728);
    }
}

TEST(FaxLineCoding, RunsLongerThanTheLargestMakeUpRepeatIt)
{
    FaxLineEncoder enc;
    const Line black = lineWith({{0, 4096}}, 4096);
    const auto out = enc.encode(black, 4096, {0, false});
    EXPECT_EQ(codedWords(out), (std::vector<CodedWord>{{W, 0}, {B, 2560}, {B, 1536}, {B, 0}}));
}

TEST(FaxLineCoding, LineIsClosedWithFillAndOneMoreZeroByte)
{
    FaxLineEncoder enc;
    int aligned = 0;
    for (int k = 1; k <= 64; ++k) {
        const auto out = enc.encode(lineWith({{0, k}, {k + 3, 2 * k + 3}}), 1728, {0, false});
        int end = 0;
        codedWords(out, &end);
        const int expected = (end + 7) / 8 + (end % 8 == 0 ? 2 : 1);
        EXPECT_EQ(int(out.size()), expected) << k;
        aligned += end % 8 == 0;
    }
    EXPECT_GT(aligned, 0) << "some line must end on a byte boundary for this test to mean anything";
}

TEST(FaxLineCoding, RejectsImpossibleWidths)
{
    FaxLineEncoder enc;
    const Line l(1024, 0);
    for (int width : {0, 7, 1727, 4104})
        EXPECT_THROW(enc.encode(l, width, {}), FaxError) << width;
}

} // namespace
