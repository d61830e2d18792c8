#include "line/sip/JitterBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tollvane::line;
using namespace tollvane::line::sip;

namespace {

AudioFrame marked(int value)
{
    AudioFrame f{};
    f.fill(static_cast<std::int16_t>(value));
    return f;
}

struct JitterCase {
    const char *label;
    std::vector<int> arrivals; // sequence numbers in arrival order (frame value = sequence % 30000)
    int depth;
    int maxFrames;
    std::vector<int> played; // what each get() yields: the value, 0 for silence/lost, -1 for "filling"
};

class JitterBufferCases : public ::testing::TestWithParam<JitterCase> {};

TEST_P(JitterBufferCases, PlaysInSequence)
{
    const JitterCase &c = GetParam();
    JitterBuffer jb(c.depth, c.maxFrames);
    for (int seq : c.arrivals)
        jb.put(static_cast<std::uint16_t>(seq), marked(seq % 30000));
    std::vector<int> played;
    for (std::size_t i = 0; i < c.played.size(); ++i) {
        AudioFrame f;
        played.push_back(jb.get(f) ? f[0] : -1);
    }
    EXPECT_EQ(played, c.played);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JitterBufferCases,
    ::testing::Values(
        JitterCase{"in_order", {10, 11, 12, 13}, 3, 12, {10, 11, 12, 13, -1}},
        JitterCase{"waits_for_depth", {10, 11}, 3, 12, {-1, -1}},
        JitterCase{"reordered", {11, 10, 13, 12}, 3, 12, {10, 11, 12, 13}},
        JitterCase{"loss_plays_silence", {10, 11, 13, 14}, 3, 12, {10, 11, 0, 13, 14}},
        JitterCase{"across_the_wrap", {65534, 65535, 0, 1}, 3, 12, {65534 % 30000, 65535 % 30000, 0, 1}},
        JitterCase{"overflow_drops_oldest", {1, 2, 3, 4, 5, 6}, 2, 4, {3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<JitterCase> &info) { return std::string(info.param.label); });

TEST(JitterBuffer, AFrameArrivingAfterItsTurnIsDroppedNotPlayedOutOfOrder)
{
    JitterBuffer jb(2, 12);
    jb.put(1, marked(1));
    jb.put(2, marked(2));
    AudioFrame f;
    ASSERT_TRUE(jb.get(f));
    EXPECT_EQ(f[0], 1);
    ASSERT_TRUE(jb.get(f));
    EXPECT_EQ(f[0], 2);
    jb.put(4, marked(4));
    ASSERT_TRUE(jb.get(f)); // 3 is missing: silence in its place
    EXPECT_EQ(f[0], 0);
    jb.put(3, marked(3)); // too late
    ASSERT_TRUE(jb.get(f));
    EXPECT_EQ(f[0], 4);
    EXPECT_EQ(jb.late(), 1u);
    EXPECT_EQ(jb.lost(), 1u);
}

TEST(JitterBuffer, RefillsAfterRunningDryAndRestartsOnANewSource)
{
    JitterBuffer jb(2, 12);
    jb.put(100, marked(100));
    jb.put(101, marked(101));
    AudioFrame f;
    EXPECT_TRUE(jb.get(f));
    EXPECT_TRUE(jb.get(f));
    EXPECT_EQ(jb.underruns(), 0u);
    EXPECT_FALSE(jb.get(f)); // dry: fill up again
    EXPECT_EQ(jb.underruns(), 1u) << "a stretch of the audio, counted";
    jb.put(102, marked(102));
    EXPECT_FALSE(jb.get(f));
    jb.put(103, marked(103));
    ASSERT_TRUE(jb.get(f));
    EXPECT_EQ(f[0], 102);
    EXPECT_EQ(jb.underruns(), 1u) << "refilling is part of the same pause";
    jb.reset(); // another SSRC with its own numbering
    jb.put(7, marked(7));
    jb.put(8, marked(8));
    ASSERT_TRUE(jb.get(f));
    EXPECT_EQ(f[0], 7);
}

TEST(JitterBuffer, FramesSkippedToKeepTheDelayBoundAreCounted)
{
    JitterBuffer jb(2, 4);
    for (std::uint16_t n = 1; n <= 6; ++n)
        jb.put(n, marked(n));
    EXPECT_EQ(jb.skipped(), 2u);
    AudioFrame f;
    ASSERT_TRUE(jb.get(f));
    EXPECT_EQ(f[0], 3);
}

} // namespace
