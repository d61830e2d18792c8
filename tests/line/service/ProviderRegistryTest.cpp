#include "line/service/ProviderRegistry.h"
#include "line/service/TelephonyService.h"
#include "support/line/ScriptedProvider.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tollvane::line::testing {
namespace {

// Factories that remember what they were given; named so they cannot clash with the
// real providers of other test binaries.
std::vector<ProviderConfig> g_made;

std::unique_ptr<LineProvider> makeScripted(const ProviderConfig &config)
{
    g_made.push_back(config);
    return std::make_unique<ScriptedProvider>(
        std::vector<ProviderLine>{ScriptedProvider::defaultLine(config.section)}, config.provider);
}

class ProviderRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_made.clear();
        registerProviderFactory(QStringLiteral("sim"), makeScripted);
        registerProviderFactory(QStringLiteral("SIP"), makeScripted);
        registerProviderFactory(QStringLiteral("broken"),
                                [](const ProviderConfig &) -> std::unique_ptr<LineProvider> {
                                    throw std::runtime_error("cannot");
                                });
    }

    QString write(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("telephony.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ProviderRegistryTest, WhichProvidersAFileGives)
{
    struct Case {
        const char *what;
        QByteArray file; // empty: no file at all
        QStringList sections;
    } cases[] = {
        {"no file", {}, {"sim"}},
        {"sim only", "[sim]\nnoise=-50\n", {"sim"}},
        {"two lines in file order", "[office]\nprovider=sip\n[Sim]\n", {"office", "Sim"}},
        {"unknown provider skipped", "[x]\nprovider=isdn\n[home]\nprovider=sim\n", {"home"}},
        {"only unusable sections", "[x]\nprovider=isdn\n[b]\nprovider=broken\n", {"sim"}},
        {"comments and stray keys", "; lines\nkey=before any section\n# more\n[a]\nPROVIDER = Sim \n", {"a"}},
    };
    for (const Case &c : cases) {
        g_made.clear();
        const QString path = c.file.isEmpty() ? dir.filePath(QStringLiteral("missing.ini")) : write(c.file);
        const auto providers = loadProviders(path);
        QStringList made;
        for (const ProviderConfig &config : g_made)
            made << config.section;
        EXPECT_EQ(made, c.sections) << c.what;
        EXPECT_EQ(providers.size(), static_cast<std::size_t>(c.sections.size())) << c.what;
    }
}

TEST_F(ProviderRegistryTest, KeysReachTheProviderVerbatim)
{
    const QString path = write("[Office]\nprovider=sip\nUser = 1001\npassword=a=b;c#d \"e\",f\n");
    const auto configs = readTelephonyIni(path);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].section, QStringLiteral("Office"));
    EXPECT_EQ(configs[0].provider, QStringLiteral("sip"));
    EXPECT_EQ(configs[0].keys.at(QStringLiteral("user")), QStringLiteral("1001"));
    EXPECT_EQ(configs[0].keys.at(QStringLiteral("password")), QStringLiteral("a=b;c#d \"e\",f"));
    EXPECT_EQ(configs[0].folder, dir.path());
}

TEST_F(ProviderRegistryTest, TheProcessServiceReadsTheCurrentFolder)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    write("[front desk]\nprovider=sim\n[back office]\nprovider=sip\nuser=7\n");
    TelephonyService::install(nullptr);
    TelephonyService &service = TelephonyService::instance();
    QDir::setCurrent(before);

    LineAppHandle app = 0;
    std::uint32_t devices = 0;
    ASSERT_EQ(service.initialize([](const LineMessage &) {}, QStringLiteral("t"), &app, &devices), 0);
    ASSERT_EQ(devices, 2u);
    LineDevCaps caps;
    ASSERT_EQ(service.getDevCaps(app, 1, kApiVersion, 0, &caps), 0);
    EXPECT_EQ(caps.lineName, QStringLiteral("back office"));
    EXPECT_EQ(caps.providerName, QStringLiteral("sip"));
    TelephonyService::install(nullptr);
}

} // namespace
} // namespace tollvane::line::testing
