#include "line/sip/SdpCheck.h"

#include <gtest/gtest.h>

using namespace tollvane::line::sip;

namespace {

struct SdpCase {
    const char *label;
    const char *sdp;
    bool ok;
    const char *address;
    int port;
};

class SdpCheckCases : public ::testing::TestWithParam<SdpCase> {};

TEST_P(SdpCheckCases, AudioLineIsCheckedFromTheText)
{
    const SdpCase &c = GetParam();
    const SdpMedia m = checkSdpAudio(QByteArray(c.sdp));
    EXPECT_EQ(m.ok, c.ok) << m.error.toStdString();
    if (c.ok) {
        EXPECT_EQ(m.address, QString::fromLatin1(c.address));
        EXPECT_EQ(m.port, c.port);
    } else {
        EXPECT_FALSE(m.error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdpCheckCases,
    ::testing::Values(
        SdpCase{"session_address", "v=0\r\nc=IN IP4 192.0.2.7\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n", true,
                "192.0.2.7", 40000},
        SdpCase{"media_address_wins",
                "v=0\nc=IN IP4 192.0.2.7\nm=audio 4000 RTP/AVP 8\nc=IN IP4 198.51.100.1\n", true,
                "198.51.100.1", 4000},
        SdpCase{"ipv6", "v=0\nc=IN IP6 2001:db8::5\nm=audio 5004 RTP/AVP 0\n", true, "2001:db8::5", 5004},
        SdpCase{"video_first", "v=0\nc=IN IP4 192.0.2.1\nm=video 9000 RTP/AVP 96\nm=audio 9002 RTP/AVP 0\n",
                true, "192.0.2.1", 9002},
        SdpCase{"port_count", "v=0\nc=IN IP4 192.0.2.1\nm=audio 9002/2 RTP/AVP 0\n", true, "192.0.2.1", 9002},
        SdpCase{"port_too_big", "v=0\nc=IN IP4 192.0.2.1\nm=audio 70000 RTP/AVP 0\n", false, "", 0},
        SdpCase{"port_65536", "v=0\nc=IN IP4 192.0.2.1\nm=audio 65536 RTP/AVP 0\n", false, "", 0},
        SdpCase{"port_zero", "v=0\nc=IN IP4 192.0.2.1\nm=audio 0 RTP/AVP 0\n", false, "", 0},
        SdpCase{"port_negative", "v=0\nc=IN IP4 192.0.2.1\nm=audio -5 RTP/AVP 0\n", false, "", 0},
        SdpCase{"port_text", "v=0\nc=IN IP4 192.0.2.1\nm=audio abc RTP/AVP 0\n", false, "", 0},
        SdpCase{"unspecified_v4", "v=0\nc=IN IP4 0.0.0.0\nm=audio 4000 RTP/AVP 0\n", false, "", 0},
        SdpCase{"unspecified_v6", "v=0\nc=IN IP6 ::\nm=audio 4000 RTP/AVP 0\n", false, "", 0},
        SdpCase{"host_name", "v=0\nc=IN IP4 media.example.org\nm=audio 4000 RTP/AVP 0\n", false, "", 0},
        SdpCase{"no_connection", "v=0\nm=audio 4000 RTP/AVP 0\n", false, "", 0},
        SdpCase{"broken_connection", "v=0\nc=IN\nm=audio 4000 RTP/AVP 0\n", false, "", 0},
        SdpCase{"no_audio", "v=0\nc=IN IP4 192.0.2.1\nm=video 4000 RTP/AVP 96\n", false, "", 0},
        SdpCase{"empty", "", false, "", 0}, SdpCase{"garbage", "\x01\x02=\n=\n\n==m=audio", false, "", 0}),
    [](const ::testing::TestParamInfo<SdpCase> &info) { return std::string(info.param.label); });

} // namespace
