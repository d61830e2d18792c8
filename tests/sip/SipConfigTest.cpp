#include "line/sip/SipConfig.h"
#include "line/service/ProviderRegistry.h"
#include "line/sip/RegisterSip.h"
#include "platform/ErrorReport.h"

#include "SipPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tollvane;
using namespace tollvane::line;
using namespace tollvane::line::sip;

namespace {

ProviderConfig section(std::map<QString, QString> keys)
{
    ProviderConfig c;
    c.section = QStringLiteral("office");
    c.provider = QStringLiteral("sip");
    c.keys = std::move(keys);
    return c;
}

TEST(SipConfig, ReadsEveryKeyOfASection)
{
    const SipLineConfig c = parseSipLine(section({{"name", "Office line"},
                                                  {"registrar", "pbx.example.org:5070"},
                                                  {"user", "2001"},
                                                  {"authuser", "auth2001"},
                                                  {"password", "pw;=#x"},
                                                  {"port", "5080"},
                                                  {"transport", "TCP"},
                                                  {"codecs", "pcma, PCMU"},
                                                  {"outboundproxy", "proxy.example.org"},
                                                  {"expires", "120"},
                                                  {"rtpports", "20000-20100"}}));
    EXPECT_EQ(c.name, QStringLiteral("Office line"));
    EXPECT_EQ(c.registrar, QStringLiteral("sip:pbx.example.org:5070"));
    EXPECT_EQ(c.domain, QStringLiteral("pbx.example.org:5070"));
    EXPECT_EQ(c.user, QStringLiteral("2001"));
    EXPECT_EQ(c.authUser, QStringLiteral("auth2001"));
    EXPECT_EQ(c.password, QStringLiteral("pw;=#x"));
    EXPECT_EQ(c.port, 5080);
    EXPECT_EQ(c.transport, Transport::Tcp);
    EXPECT_EQ(c.codecs, (std::vector<int>{8, 0}));
    EXPECT_EQ(c.outboundProxy, QStringLiteral("sip:proxy.example.org"));
    EXPECT_EQ(c.expires, 120u);
    EXPECT_EQ(c.rtpMin, 20000);
    EXPECT_EQ(c.rtpMax, 20100);
}

TEST(SipConfig, DefaultsForADirectLine)
{
    const SipLineConfig c = parseSipLine(section({{"local port", "5062"}}));
    EXPECT_EQ(c.name, QStringLiteral("office"));
    EXPECT_TRUE(c.registrar.isEmpty());
    EXPECT_TRUE(c.domain.isEmpty());
    EXPECT_EQ(c.authUser, c.user);
    EXPECT_EQ(c.port, 5062);
    EXPECT_EQ(c.transport, Transport::Udp);
    EXPECT_EQ(c.codecs, (std::vector<int>{0, 8}));
}

struct BadCase {
    const char *label;
    const char *key;
    const char *value;
};

class SipConfigRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(SipConfigRefused, NamesTheKeyNeverThePassword)
{
    const BadCase &c = GetParam();
    std::map<QString, QString> keys{{"password", "hunter2-secret"}, {"user", "2001"}};
    keys[QString::fromLatin1(c.key)] = QString::fromLatin1(c.value);
    try {
        parseSipLine(section(keys));
        FAIL() << "accepted " << c.key << "=" << c.value;
    } catch (const SipConfigError &e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("[office]"), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2-secret"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SipConfigRefused,
    ::testing::Values(BadCase{"port_zero", "port", "0"}, BadCase{"port_big", "port", "70000"},
                      BadCase{"port_text", "port", "fifty"}, BadCase{"transport", "transport", "tls"},
                      BadCase{"codec", "codecs", "G729"}, BadCase{"no_codec", "codecs", ","},
                      BadCase{"user_space", "user", "a b"}, BadCase{"registrar_quote", "registrar", "pbx\"x"},
                      BadCase{"expires", "expires", "5"}, BadCase{"rtp_range", "rtpports", "30000-20000"}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return std::string(info.param.label); });

TEST(SipConfig, HostPortOfUris)
{
    EXPECT_EQ(hostPortOf(QStringLiteral("sip:pbx.example.org")), QStringLiteral("pbx.example.org"));
    EXPECT_EQ(hostPortOf(QStringLiteral("sip:2001@10.0.0.1:5070;transport=tcp")),
              QStringLiteral("10.0.0.1:5070"));
    EXPECT_EQ(hostPortOf(QStringLiteral("10.0.0.1")), QStringLiteral("10.0.0.1"));
}

// The file, through the registry as the program loads it.
class SipConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerSipProvider();
        path = QDir(dir.path()).filePath(QStringLiteral("telephony.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[home]\nprovider=sip\naddress=127.0.0.1\nport=0\nuser=2001\npassword=topsecret-991\n");
        // port=0 is refused by the parser: the file check must come first.
    }
    void TearDown() override { setErrorReporter(nullptr); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(SipConfigFile, AFileOthersCanReadIsRefusedWithItsNameAndMode)
{
    for (mode_t mode : {0644, 0640, 0604, 0660}) {
        ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0);
        QStringList reports;
        setErrorReporter([&](const QString &text) { reports << text; });
        const auto providers = loadProviders(path);
        EXPECT_TRUE(providers.empty());
        ASSERT_EQ(reports.size(), 1) << std::oct << mode;
        EXPECT_TRUE(reports[0].contains(QStringLiteral("telephony.ini"))) << reports[0].toStdString();
        EXPECT_TRUE(reports[0].contains(QStringLiteral("chmod 600"))) << reports[0].toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("topsecret"))) << reports[0].toStdString();
    }
}

TEST_F(SipConfigFile, APrivateFileGetsAsFarAsItsKeys)
{
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0600), 0);
    QStringList reports;
    setErrorReporter([&](const QString &text) { reports << text; });
    EXPECT_TRUE(loadProviders(path).empty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("port"))) << reports[0].toStdString();
    EXPECT_FALSE(reports[0].contains(QStringLiteral("topsecret")));
}

TEST_F(SipConfigFile, APrivateGoodFileGivesTheLine)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[home]\nprovider=sip\nname=Home VoIP\naddress=127.0.0.1\nport=5099\npassword=x\n");
    file.close();
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0600), 0);
    const auto providers = loadProviders(path);
    ASSERT_EQ(providers.size(), 1u);
    // Made by the module's copy of the provider, not the one this test links.
    EXPECT_TRUE(test::codeFileOf(providers[0].get()).endsWith(QStringLiteral("/libtollvane-sip.so")))
        << test::codeFileOf(providers[0].get()).toStdString();
    EXPECT_EQ(providers[0]->name(), QStringLiteral("sip"));
    ASSERT_EQ(providers[0]->lines().size(), 1u);
    EXPECT_EQ(providers[0]->lines()[0].name, QStringLiteral("Home VoIP"));
}

TEST_F(SipConfigFile, AModuleThatCannotBeLoadedLeavesTheLineOutAndSaysWhy)
{
    registerSipProvider("nosuchsip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[home]\nprovider=sip\naddress=127.0.0.1\nport=5099\npassword=topsecret-991\n");
    file.close();
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0600), 0);
    QStringList reports;
    setErrorReporter([&](const QString &text) { reports << text; });
    EXPECT_TRUE(loadProviders(path).empty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("[home]"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("libtollvane-nosuchsip.so"))) << reports[0].toStdString();
    EXPECT_FALSE(reports[0].contains(QStringLiteral("topsecret")));
}

} // namespace
