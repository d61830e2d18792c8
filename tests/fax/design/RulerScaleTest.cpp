#include "fax/design/RulerScale.h"

#include <gtest/gtest.h>

namespace tollvane::fax::design {
namespace {

TEST(RulerScale, InchesInTenthsWithHalvesAndNumbers)
{
    const auto ticks = rulerTicks({false, 600, 8.5, 0});
    ASSERT_EQ(ticks.size(), 85u);
    EXPECT_EQ(ticks[0].kind, RulerTick::Dot);
    EXPECT_EQ(ticks[0].position, 7); // Round(70.588 / 10)
    EXPECT_EQ(ticks[4].kind, RulerTick::Plus);
    EXPECT_EQ(ticks[9].kind, RulerTick::Number);
    EXPECT_EQ(ticks[9].number, 1);
    EXPECT_EQ(ticks[9].position, 71);
    EXPECT_EQ(ticks.back().position, 600);
}

TEST(RulerScale, MillimetresInQuarterCentimetres)
{
    const auto ticks = rulerTicks({true, 600, 8.5, 0});
    // 8.5 in = 215.9 mm = 21.59 cm: 86 quarters.
    ASSERT_EQ(ticks.size(), 86u);
    EXPECT_EQ(ticks[1].kind, RulerTick::Plus);
    EXPECT_EQ(ticks[3].kind, RulerTick::Number);
    EXPECT_EQ(ticks[3].number, 1);
    EXPECT_EQ(ticks[3].position, 28); // 600 / 21.59 = 27.79
}

TEST(RulerScale, OffsetShiftsAndHidesTicks)
{
    const auto ticks = rulerTicks({false, 600, 8.5, 71});
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0].position, 7); // tick 11 at 78; ticks at or before the offset are not drawn
    EXPECT_EQ(ticks.size(), 75u);
    EXPECT_TRUE(rulerTicks({false, 600, 0, 0}).empty());
}

} // namespace
} // namespace tollvane::fax::design
