#include "line/sip/SipHeaders.h"
#include "line/service/LineTypes.h"

#include <re.h>

#include <gtest/gtest.h>

using namespace tollvane::line;
using namespace tollvane::line::sip;

namespace {

// Decodes an INVITE with the given header lines the way the stack does.
CallerId callerIdFrom(const std::string &headers)
{
    const std::string text = "INVITE sip:100@192.0.2.1 SIP/2.0\r\n"
                             "Via: SIP/2.0/UDP 192.0.2.9:5060;branch=z9hG4bK1\r\n" +
                             headers +
                             "To: <sip:100@192.0.2.1>\r\n"
                             "Call-ID: abc@192.0.2.9\r\n"
                             "CSeq: 1 INVITE\r\n"
                             "Content-Length: 0\r\n\r\n";
    mbuf *mb = mbuf_alloc(text.size());
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(text.data()), text.size());
    mb->pos = 0;
    sip_msg *msg = nullptr;
    const int err = sip_msg_decode(&msg, mb);
    mem_deref(mb);
    EXPECT_EQ(err, 0) << headers;
    const CallerId id = callerIdOf(err ? nullptr : msg);
    mem_deref(msg);
    return id;
}

struct HeaderCase {
    const char *label;
    const char *headers;
    const char *number;
    const char *name;
    std::uint32_t flags;
};

class CallerIdCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CallerIdCases, ComesFromAssertedIdentityElseFrom)
{
    const HeaderCase &c = GetParam();
    const CallerId id = callerIdFrom(c.headers);
    EXPECT_EQ(id.number, QString::fromUtf8(c.number));
    EXPECT_EQ(id.name, QString::fromUtf8(c.name));
    EXPECT_EQ(id.flags, c.flags);
}

constexpr std::uint32_t kBoth = CallerIdFlag::Address | CallerIdFlag::Name;

INSTANTIATE_TEST_SUITE_P(
    Cases, CallerIdCases,
    ::testing::Values(
        HeaderCase{"from_quoted", "From: \"Alice\" <sip:5551234@example.org>;tag=1\r\n", "5551234", "Alice",
                   kBoth},
        HeaderCase{"from_token_name", "From: Bob Smith <sip:42@example.org>;tag=1\r\n", "42", "Bob Smith",
                   kBoth},
        HeaderCase{"from_bare_uri", "From: sip:777@example.org;tag=1\r\n", "777", "", CallerIdFlag::Address},
        HeaderCase{"escaped_quote", "From: \"A \\\"B\\\"\" <sip:1@example.org>;tag=1\r\n", "1", "A \"B\"",
                   kBoth},
        HeaderCase{"tel_style_user", "From: <sip:+86-10-1234;phone-context=x@example.org>;tag=1\r\n",
                   "+86-10-1234;phone-context=x", "", CallerIdFlag::Address},
        HeaderCase{"no_user", "From: <sip:example.org>;tag=1\r\n", "", "", CallerIdFlag::Unknown},
        HeaderCase{"pai_wins",
                   "From: \"Desk\" <sip:200@example.org>;tag=1\r\n"
                   "P-Asserted-Identity: \"Zhang\" <sip:13800138000@carrier.example>\r\n",
                   "13800138000", "Zhang", kBoth},
        HeaderCase{"pai_unreadable",
                   "From: \"Desk\" <sip:200@example.org>;tag=1\r\nP-Asserted-Identity: <<<>>>\r\n", "200",
                   "Desk", kBoth},
        HeaderCase{"anonymous_user", "From: \"Anonymous\" <sip:anonymous@anonymous.invalid>;tag=1\r\n", "",
                   "", CallerIdFlag::Blocked},
        HeaderCase{"anonymous_host", "From: <sip:123@anonymous.invalid>;tag=1\r\n", "", "",
                   CallerIdFlag::Blocked},
        HeaderCase{"privacy_id", "From: \"Li\" <sip:300@example.org>;tag=1\r\nPrivacy: id\r\n", "", "",
                   CallerIdFlag::Blocked},
        HeaderCase{"privacy_none", "From: \"Li\" <sip:300@example.org>;tag=1\r\nPrivacy: none\r\n", "300",
                   "Li", kBoth},
        HeaderCase{"name_anonymous_number_kept", "From: \"anonymous\" <sip:301@example.org>;tag=1\r\n", "301",
                   "", CallerIdFlag::Address},
        HeaderCase{"control_chars_dropped", "From: \"Ev\x01il\" <sip:9@example.org>;tag=1\r\n", "9", "Evil",
                   kBoth},
        HeaderCase{"utf8_name", "From: \"\xe7\x8e\x8b\xe8\x8a\xb3\" <sip:8@example.org>;tag=1\r\n", "8",
                   "\xe7\x8e\x8b\xe8\x8a\xb3", kBoth}),
    [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.label); });

TEST(SipHeaders, NoMessageGivesUnknown)
{
    EXPECT_EQ(callerIdOf(nullptr).flags, CallerIdFlag::Unknown);
}

TEST(SipHeaders, DialStringsBecomeUserParts)
{
    const std::pair<const char *, const char *> cases[] = {
        {"0,123 456", "0123456"},
        {"W9,,5551234", "95551234"},
        {"*21#", "*21%23"},
        {"T-800-555", "800555"},
        {"!P1", "1"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(dialledUser(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(SipHeaders, InfoBodiesGiveTheirKey)
{
    EXPECT_EQ(infoDigit("application/dtmf-relay", "Signal=5\r\nDuration=160\r\n"), '5');
    EXPECT_EQ(infoDigit("Application/DTMF-Relay", "signal = #\r\n"), '#');
    EXPECT_EQ(infoDigit("application/dtmf", "*"), '*');
    EXPECT_EQ(infoDigit("application/dtmf-relay", "Signal=55\r\n"), 0);
    EXPECT_EQ(infoDigit("application/dtmf-relay", "Signal=x\r\n"), 0);
    EXPECT_EQ(infoDigit("text/plain", "5"), 0);
    EXPECT_EQ(infoDigit("application/dtmf-relay", ""), 0);
}

} // namespace
