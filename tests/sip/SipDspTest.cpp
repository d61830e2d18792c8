#include "SipPeer.h"

#include "line/sip/SipDsp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tollvane::line::sip;
using namespace tollvane::line::sip::test;

namespace {

class G711RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(G711RoundTrip, KeepsTheSignalWithinTheCompandingStep)
{
    const int pt = GetParam();
    std::vector<std::int16_t> in;
    for (int v = -32768; v <= 32767; v += 97)
        in.push_back(static_cast<std::int16_t>(v));
    std::vector<std::uint8_t> coded(in.size());
    std::vector<std::int16_t> out(in.size());
    g711Encode(pt, in.data(), in.size(), coded.data());
    g711Decode(pt, coded.data(), coded.size(), out.data());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Logarithmic steps: the error grows with the level, about 1/16 of it at most.
        const double allowed = 40 + std::abs(double(in[i])) / 14;
        ASSERT_LE(std::abs(double(out[i]) - in[i]), allowed) << "pt " << pt << " at " << in[i];
    }
    // The two laws code differently: the same sample must not give the same byte throughout.
    std::vector<std::uint8_t> other(in.size());
    g711Encode(pt == kPayloadPcmu ? kPayloadPcma : kPayloadPcmu, in.data(), in.size(), other.data());
    EXPECT_NE(coded, other);
}

INSTANTIATE_TEST_SUITE_P(Laws, G711RoundTrip, ::testing::Values(kPayloadPcmu, kPayloadPcma));

TEST(ToneDetector, ReportsEachKeyOnceWithItsEnd)
{
    std::string heard;
    int ends = 0;
    ToneDetector detector([&](char d) { heard += d; }, [&] { ++ends; });
    std::vector<std::int16_t> signal = tone(0, 0.1);
    for (char d : std::string("19*#0D")) {
        append(signal, dtmf(d, 0.08));
        append(signal, tone(0, 0.08));
    }
    for (std::size_t at = 0; at < signal.size(); at += 160)
        detector.feed(signal.data() + at, std::min<std::size_t>(160, signal.size() - at));
    EXPECT_EQ(heard, "19*#0D");
    EXPECT_EQ(ends, 6);
}

TEST(ToneDetector, SpeechLikeTonesAreNotKeys)
{
    std::string heard;
    ToneDetector detector([&](char d) { heard += d; });
    std::vector<std::int16_t> signal = tone(1000, 0.5);
    append(signal, tone(440, 0.5));
    detector.feed(signal.data(), signal.size());
    EXPECT_EQ(heard, "");
}

} // namespace
