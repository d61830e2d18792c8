// Registering with the service, the device list and its filter, finding and choosing
// the line, the voice check and the per-user record of line applications.
#include "DeviceFixture.h"

#include "platform/ApdException.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/UserStore.h"

namespace tollvane::line::devicetest {
namespace {

ProviderLine lineOf(const char *name, std::uint32_t media, std::uint32_t features = LineFeature::MakeCall)
{
    ProviderLine line = ScriptedProvider::defaultLine(QString::fromLatin1(name));
    line.mediaModes = media;
    line.lineFeatures = features;
    return line;
}

constexpr std::uint32_t kVoiceData = MediaMode::AutomatedVoice | MediaMode::DataModem;

class Discovery : public DeviceTest {
protected:
    void SetUp() override {}
    // A device on lines of our own; it is created before SetUp's default line exists.
    TApdCustomTapiDevice &deviceOn(std::vector<ProviderLine> lines, bool filter = true)
    {
        SetUpLines(std::move(lines));
        plain = std::make_unique<TApdCustomTapiDevice>(nullptr);
        if (!filter)
            plain->SetFilterUnsupportedDevices(false);
        return *plain;
    }
    void TearDown() override
    {
        plain.reset();
        DeviceTest::TearDown();
    }
    std::unique_ptr<TApdCustomTapiDevice> plain;
};

TEST_F(Discovery, FilterLeavesOutLinesWithoutDataModemOrMakeCall)
{
    TApdCustomTapiDevice &d = deviceOn({lineOf("A", kVoiceData), lineOf("B", MediaMode::AutomatedVoice),
                                        lineOf("C", MediaMode::DataModem, 0),
                                        lineOf("D", MediaMode::InteractiveVoice | MediaMode::DataModem)});
    EXPECT_EQ(d.DeviceList(), (QStringList{QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(d.ListedDeviceCount(), 2);
    d.SetFilterUnsupportedDevices(false);
    EXPECT_EQ(d.DeviceList(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                           QStringLiteral("D")}));
    EXPECT_EQ(d.ListedDeviceCount(), 4);
}

TEST_F(Discovery, FindDeviceIndexComparesNamesExactly)
{
    TApdCustomTapiDevice &d = deviceOn({lineOf("Modem A", kVoiceData), lineOf("Modem B", kVoiceData)});
    EXPECT_EQ(d.FindDeviceIndex(QStringLiteral("Modem B")), 1);
    EXPECT_EQ(d.FindDeviceIndex(QStringLiteral("modem b")), -1);
    EXPECT_EQ(d.FindDeviceIndex(QStringLiteral("Modem B ")), -1);
    EXPECT_EQ(d.FindDeviceIndex(QString()), -1);
}

struct ResolveCase {
    const char *name;
    int lines; // 1 or 2 (then "Line B" is unusable: left out of the filtered list)
    const char *selected;
    bool showPorts, showTapi;
    const char *choice; // what the user picks; empty: cancel
    bool dialog;        // whether the dialog appears
    int index;          // expected result, or -1 when ETapiNoSelect is raised
    const char *after;  // SelectedDevice afterwards
};

class Resolve : public Discovery, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolve, DialogAppearsOnlyWhenTheLineCannotBeFoundOrGuessed)
{
    const ResolveCase &c = GetParam();
    std::vector<ProviderLine> lines = {lineOf("Line A", kVoiceData)};
    if (c.lines == 2)
        lines.push_back(lineOf("Line B", kVoiceData));
    TApdCustomTapiDevice &d = deviceOn(lines);
    d.SetSelectedDevice(QString::fromLatin1(c.selected));
    d.ShowPorts = c.showPorts;
    d.ShowTapiDevices = c.showTapi;
    selector->choice = QString::fromLatin1(c.choice);

    if (c.index >= 0) {
        EXPECT_EQ(d.ResolveDevice(), c.index);
    } else {
        try {
            d.ResolveDevice();
            FAIL() << "no exception";
        } catch (const ETapiNoSelect &e) {
            EXPECT_EQ(e.code(), -13930);
            EXPECT_EQ(e.message(), QStringLiteral("No TAPI device selected"));
        }
    }
    EXPECT_EQ(selector->shown, c.dialog ? 1 : 0);
    if (c.dialog) {
        EXPECT_TRUE(selector->lastRequest.showTapiDevices);
        EXPECT_FALSE(selector->lastRequest.showPorts);
    }
    EXPECT_EQ(d.SelectedDevice(), QString::fromLatin1(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resolve,
    ::testing::Values(
        ResolveCase{"NameFound", 2, "Line B", true, true, "", false, 1, "Line B"},
        ResolveCase{"OnlyLineTaken", 1, "", true, true, "", false, 0, "Line A"},
        ResolveCase{"TwoLinesAsk", 2, "", true, true, "Line B", true, 1, "Line B"},
        ResolveCase{"WrongCaseAsks", 2, "line b", true, true, "", true, -1, "line b"},
        ResolveCase{"OneLineButNameGoneAsks", 1, "Gone", true, true, "Line A", true, 0, "Line A"},
        ResolveCase{"NoDialogAllowed", 1, "Gone", false, false, "Line A", false, -1, "Gone"},
        ResolveCase{"PortsFlagAloneAllows", 1, "Gone", true, false, "Line A", true, 0, "Line A"},
        ResolveCase{"TapiFlagAloneAllows", 1, "Gone", false, true, "", true, -1, "Gone"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Discovery, NoSelectorInstalledCountsAsCancel)
{
    TApdCustomTapiDevice &d = deviceOn({lineOf("Line A", kVoiceData), lineOf("Line B", kVoiceData)});
    installDeviceSelector(nullptr);
    EXPECT_THROW(d.ResolveDevice(), ETapiNoSelect);
}

TEST_F(Discovery, OnlyListedLineIsResolvedByNameWhenTheFilterSkipsDeviceZero)
{
    TApdCustomTapiDevice &d =
        deviceOn({lineOf("Voice only", MediaMode::AutomatedVoice), lineOf("Modem", kVoiceData)});
    ASSERT_EQ(d.DeviceList(), QStringList{QStringLiteral("Modem")});
    EXPECT_EQ(d.ResolveDevice(), 1);
    EXPECT_EQ(d.SelectedDevice(), QStringLiteral("Modem"));
}

struct VoiceCase {
    const char *name;
    std::uint32_t media;
    const char *selected; // set after EnableVoice
    const char *choice;
    bool raises;
    bool enabled;
};

class VoiceCheck : public Discovery, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(VoiceCheck, VoiceNeedsAutomatedVoiceOnTheChosenLine)
{
    const VoiceCase &c = GetParam();
    TApdCustomTapiDevice &d = deviceOn({lineOf("Line A", c.media), lineOf("Line B", c.media)}, false);
    selector->choice = QString::fromLatin1(c.choice);
    d.SetEnableVoice(true); // nothing selected yet: only stored
    ASSERT_TRUE(d.EnableVoice());
    bool raised = false;
    try {
        d.SetSelectedDevice(QString::fromLatin1(c.selected));
    } catch (const ETapiVoiceNotSupported &e) {
        raised = true;
        EXPECT_EQ(e.code(), -13935);
        EXPECT_EQ(e.message(), QStringLiteral("TAPI device does not support voice extensions"));
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(d.EnableVoice(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceCheck,
    ::testing::Values(VoiceCase{"VoiceLine", kVoiceData, "Line B", "", false, true},
                      VoiceCase{"DataOnlyLine", MediaMode::DataModem, "Line B", "", true, false},
                      VoiceCase{"DialogCancelled", kVoiceData, "Gone", "", true, false},
                      VoiceCase{"DialogChoosesVoiceLine", kVoiceData, "Gone", "Line A", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Discovery, VoiceCheckRunsWhenVoiceIsSwitchedOnWithALineSelected)
{
    TApdCustomTapiDevice &d = deviceOn({lineOf("Line A", MediaMode::DataModem)});
    d.SetSelectedDevice(QStringLiteral("Line A"));
    EXPECT_THROW(d.SetEnableVoice(true), ETapiVoiceNotSupported);
    EXPECT_FALSE(d.EnableVoice());
}

TEST_F(Discovery, RecordsOfEarlierRunsGoAndOwnRecordLivesUntilShutdown)
{
    SetUpLines({lineOf("Line A", kVoiceData)});
    store->values[QStringLiteral("$0000ABCD")] = QStringLiteral("7");
    store->values[QStringLiteral("$DEADBEEF")] = QStringLiteral("3");
    auto d = std::make_unique<TApdCustomTapiDevice>(nullptr);
    const QString own =
        QStringLiteral("$%1")
            .arg(static_cast<quint32>(QCoreApplication::applicationPid()), 8, 16, QLatin1Char('0'))
            .toUpper();
    ASSERT_NE(d->AppHandle(), 0u);
    EXPECT_EQ(store->values.keys(), QStringList{own});
    EXPECT_EQ(store->values.value(own), QString::number(d->AppHandle()));

    d->ShutdownLineApp();
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_EQ(d->AppHandle(), 0u);
    d->InitializeLineApp(); // the next operation registers again
    EXPECT_EQ(store->values.keys(), QStringList{own});
    d.reset();
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(Discovery, RecordGoesToTheUsersStoreUnderTheLineDevicesKey)
{
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    SetUpLines({lineOf("Line A", kVoiceData)});
    installLineAppStore(nullptr); // the real per-user store, in the temporary folder
    const UserStore userStore(config.filePath(QStringLiteral("tollvane/registry.ini")));
    const QString key = QStringLiteral("SOFTWARE\\Kestrova\\QUOR\\TAPI");
    UserStore(userStore.filePath()).writeValue(key, QStringLiteral("$00000001"), QStringLiteral("9"));

    auto d = std::make_unique<TApdCustomTapiDevice>(nullptr);
    const QString own = lineAppValueName(QCoreApplication::applicationPid());
    EXPECT_EQ(userStore.valueNames(key), QStringList{own});
    EXPECT_EQ(userStore.readValue(key, own, QString()), QString::number(d->AppHandle()));
    d.reset();
    EXPECT_TRUE(userStore.valueNames(key).isEmpty());

    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(Discovery, ValueNameIsDollarAndEightUpperCaseHexDigits)
{
    EXPECT_EQ(lineAppValueName(0xabc), QStringLiteral("$00000ABC"));
    EXPECT_EQ(lineAppValueName(0x7fffffff), QStringLiteral("$7FFFFFFF"));
}

TEST_F(Discovery, TranslateAddressUsesTheChosenLineOrRaises)
{
    TApdCustomTapiDevice &d = deviceOn({lineOf("Line A", kVoiceData)});
    d.SetSelectedDevice(QStringLiteral("Line A"));
    EXPECT_EQ(d.TranslateAddress(QStringLiteral("+86 (10) 5551234")), QStringLiteral("0105551234"));
    try {
        d.TranslateAddress(QStringLiteral("call me"));
        FAIL() << "no exception";
    } catch (const ETapiTranslateFail &e) {
        EXPECT_EQ(e.code(), -13942);
        EXPECT_EQ(e.message(), QStringLiteral("Unable to translate address"));
    }
}

} // namespace
} // namespace tollvane::line::devicetest
