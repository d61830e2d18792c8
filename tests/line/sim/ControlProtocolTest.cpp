#include "line/sim/ControlProtocol.h"

#include <gtest/gtest.h>

using namespace tollvane::line::sim;
using namespace tollvane::line::sim::control;

TEST(ControlProtocol, RefusesMalformedRequests)
{
    const std::pair<QByteArray, const char *> cases[] = {
        {"{\"cmd\":\"dance\"}", "unknown command"},
        {"{\"cmd\":", "malformed JSON"},
        {"not json", "malformed JSON"},
        {"[\"status\"]", "JSON object"},
        {"{\"command\":\"status\"}", "missing \"cmd\""},
        {"{\"cmd\":7}", "missing \"cmd\""},
        {"{\"cmd\":\"status\",\"verbose\":true}", "unknown field"},
        {"{\"cmd\":\"call\",\"from\":\"12a4\"}", "malformed number"},
        {"{\"cmd\":\"call\",\"from\":\"\"}", "malformed number"},
        {"{\"cmd\":\"call\",\"from\":\"123456789012345678901234567890123\"}", "malformed number"},
        {"{\"cmd\":\"call\",\"from\":12345}", "must be a string"},
        {"{\"cmd\":\"call\",\"from\":\"1\",\"cid\":\"secret\"}", "unknown caller ID kind"},
        {"{\"cmd\":\"call\",\"from\":\"1\",\"media\":\"video\"}", "unknown media"},
        {"{\"cmd\":\"call\",\"from\":\"1\",\"record\":\"yes\"}", "true or false"},
        {"{\"cmd\":\"call\",\"from\":\"1\",\"name\":\"a\\u0007b\"}", "control character"},
        {"{\"cmd\":\"answer\",\"number\":\"1-2\",\"mode\":\"busy\"}", "malformed number"},
        {"{\"cmd\":\"answer\",\"number\":\"12\",\"mode\":\"busy\",\"setupDelay\":-1}", "setupDelay"},
        {"{\"cmd\":\"answer\",\"number\":\"12\",\"mode\":\"busy\",\"setupDelay\":\"2\"}", "setupDelay"},
        {"{\"cmd\":\"answer\",\"number\":\"12\",\"mode\":\"maybe\"}", "unknown answer mode"},
        {"{\"cmd\":\"answer\",\"number\":\"12\",\"mode\":\"after-rings\"}", "\"rings\""},
        {"{\"cmd\":\"answer\",\"number\":\"12\",\"mode\":\"after-rings\",\"rings\":1.5}", "whole number"},
        {"{\"cmd\":\"answer\",\"number\":\"12\",\"mode\":\"busy\",\"rings\":2}", "unknown field"},
        {"{\"cmd\":\"keys\",\"digits\":\"12x\"}", "malformed keys"},
        {"{\"cmd\":\"keys\",\"digits\":\"\"}", "malformed keys"},
        {"{\"cmd\":\"keys\"}", "missing field"},
        {"{\"cmd\":\"play\",\"file\":\"greeting.wav\"}", "absolute path"},
        {"{\"cmd\":\"tone\",\"hz\":10,\"seconds\":1}", "\"hz\""},
        {"{\"cmd\":\"tone\",\"hz\":1000,\"seconds\":-1}", "\"seconds\""},
        {"{\"cmd\":\"silence\",\"seconds\":1e9}", "\"seconds\""},
        {"{\"cmd\":\"noise\",\"dbm0\":6}", "\"dbm0\""},
        {"{\"cmd\":\"call\",\"from\":\"1\",\"stream\":1}", "true or false"},
        {"{\"cmd\":\"audio\"}", "missing field"},
        {"{\"cmd\":\"audio\",\"pcm\":\"\"}", "frames of 160 samples"},
        {"{\"cmd\":\"audio\",\"pcm\":\"AAAA\"}", "frames of 160 samples"}, // 3 bytes
        {"{\"cmd\":\"audio\",\"pcm\":\"@@@@\"}", "frames of 160 samples"}, // not base64
        {QByteArray("{\"cmd\":\"audio\",\"pcm\":\"") + QByteArray(3200 * 11, '\0').toBase64() + "\"}",
         "longer than 4096"},
        {QByteArray("{\"cmd\":\"status\",\"pad\":\"") + QByteArray(5000, 'x') + "\"}", "longer than 4096"},
    };
    for (const auto &[line, expected] : cases) {
        const Parsed p = parseRequest(line);
        EXPECT_FALSE(p.request.has_value()) << line.left(80).toStdString();
        EXPECT_TRUE(p.error.contains(QLatin1String(expected)))
            << line.left(80).toStdString() << " -> " << p.error.toStdString();
    }
}

TEST(ControlProtocol, ReadsWellFormedRequests)
{
    Parsed p = parseRequest(
        R"({"cmd":"call","from":"+8613800138000","name":"王五","cid":"blocked","media":"fax","record":true})");
    ASSERT_TRUE(p.request.has_value()) << p.error.toStdString();
    const auto &call = std::get<CallRequest>(*p.request);
    EXPECT_EQ(call.spec.number, QStringLiteral("+8613800138000"));
    EXPECT_EQ(call.spec.name, QStringLiteral("王五"));
    EXPECT_EQ(call.spec.callerId, CallerIdKind::Blocked);
    EXPECT_EQ(call.spec.media, FarMedia::Fax);
    EXPECT_TRUE(call.record);

    p = parseRequest(R"({"cmd":"call","cid":"unknown"})");
    ASSERT_TRUE(p.request.has_value()) << "no number needed without number caller ID";

    p = parseRequest(R"({"cmd":"answer","number":"*21#","mode":"after-rings","rings":3})");
    ASSERT_TRUE(p.request.has_value()) << p.error.toStdString();
    EXPECT_EQ(std::get<AnswerRequest>(*p.request).route.rings, 3);
    EXPECT_EQ(std::get<AnswerRequest>(*p.request).route.kind, RouteKind::AfterRings);
    EXPECT_EQ(std::get<AnswerRequest>(*p.request).route.setupDelayMs, kDefaultSetupDelayMs);
    p = parseRequest(R"({"cmd":"answer","number":"5","mode":"busy","setupDelay":2.5})");
    ASSERT_TRUE(p.request.has_value()) << p.error.toStdString();
    EXPECT_EQ(std::get<AnswerRequest>(*p.request).route.setupDelayMs, 2500);

    p = parseRequest(R"({"cmd":"answer","number":"5","mode":"after-rings","rings":1,"stream":true})");
    ASSERT_TRUE(p.request.has_value()) << p.error.toStdString();
    EXPECT_TRUE(std::get<AnswerRequest>(*p.request).stream);
    EXPECT_FALSE(std::get<AnswerRequest>(*p.request).record);
    std::vector<std::int16_t> frames(320);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = std::int16_t(i * 97 - 15000);
    const QByteArray pcm(reinterpret_cast<const char *>(frames.data()), qsizetype(frames.size() * 2));
    p = parseRequest("{\"cmd\":\"audio\",\"pcm\":\"" + pcm.toBase64() + "\"}");
    ASSERT_TRUE(p.request.has_value()) << p.error.toStdString();
    EXPECT_EQ(std::get<AudioRequest>(*p.request).samples, frames);

    p = parseRequest(R"({"cmd":"keys-inband","digits":"12*#AD"})");
    ASSERT_TRUE(p.request.has_value());
    EXPECT_TRUE(std::get<KeysRequest>(*p.request).inBand);

    for (const char *ok : {R"({"cmd":"status"})", R"({"cmd":"hangup"})", R"({"cmd":"pickup"})",
                           R"({"cmd":"tone","hz":450,"seconds":0.5})", R"({"cmd":"silence","seconds":0})",
                           R"({"cmd":"noise","dbm0":-100})", R"({"cmd":"play","file":"/tmp/x.wav"})"})
        EXPECT_TRUE(parseRequest(ok).request.has_value()) << ok;
}
