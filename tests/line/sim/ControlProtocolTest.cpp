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

    p = parseRequest(R"({"cmd":"keys-inband","digits":"12*#AD"})");
    ASSERT_TRUE(p.request.has_value());
    EXPECT_TRUE(std::get<KeysRequest>(*p.request).inBand);

    for (const char *ok : {R"({"cmd":"status"})", R"({"cmd":"hangup"})",
                           R"({"cmd":"tone","hz":450,"seconds":0.5})", R"({"cmd":"silence","seconds":0})",
                           R"({"cmd":"noise","dbm0":-100})", R"({"cmd":"play","file":"/tmp/x.wav"})"})
        EXPECT_TRUE(parseRequest(ok).request.has_value()) << ok;
}
