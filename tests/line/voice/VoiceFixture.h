#pragma once

// The voice device against the scripted provider: a telephony service over one
// scripted line, a device in voice mode, a call answered or dialled, and a log of the
// wave messages, analysis events, digits and errors in the order they came.
#include "line/device/DeviceFixture.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ApdException.h"
#include "platform/ErrorReport.h"
#include "platform/Riff.h"
#include "support/LineWaveFiles.h"

#include <QDir>
#include <QtEndian>

namespace tollvane::line::voicetest {

using devicetest::FakeSelector;
using devicetest::MemoryStore;
using devicetest::TestProvider;
using testing::ScriptedProvider;
using tollvane::testing::readWave;
using tollvane::testing::toBytes;
using tollvane::testing::WaveFile;
using tollvane::testing::writeWave;

// Recognisable line noise, different for each seed: never flat, no tone, no large
// jumps, so the analysis finds nothing to report in it on an incoming call.
inline std::vector<std::int16_t> noise(int count, int seed = 0)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(count));
    std::uint32_t x = 12345u + static_cast<std::uint32_t>(seed) * 7919u;
    for (int i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(static_cast<int>((x >> 16) % 2001) - 1000);
    }
    return s;
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_shared<MemoryStore>();
        installLineAppStore(store);
        selector = std::make_shared<FakeSelector>();
        installDeviceSelector(selector);
        auto p = std::make_unique<TestProvider>(std::vector<ProviderLine>{ScriptedProvider::defaultLine()});
        provider = p.get();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::move(p));
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        setErrorReporter([this](const QString &text) { log << QStringLiteral("error ") + text; });

        owner = std::make_unique<TComponentOwner>();
        port = std::make_unique<TApdComPort>(owner.get());
        device = std::make_unique<TApdTapiDevice>(owner.get());
        device->SetSelectedDevice(QStringLiteral("Scripted Line 1"));
        device->SetEnableVoice(true);
        device->RecordingFolder = wavers();
        device->OnTapiWaveNotify = [this](TApdTapiDevice *, TWaveMessage m) {
            log << QStringLiteral("wave %1").arg(int(m));
        };
        device->OnTapiDTMF = [this](TApdCustomTapiDevice *d, char digit, int) {
            log << QStringLiteral("digit %1 state %2").arg(QChar::fromLatin1(digit)).arg(int(d->WaveState));
        };
        device->OnTapiConnect = [this](TApdCustomTapiDevice *) { log << QStringLiteral("connect"); };
        device->OnTapiLog = [this](TApdCustomTapiDevice *, TTapiLogCode code) {
            if (code == ltapiCancel)
                log << QStringLiteral("cancelled");
        };
    }

    void TearDown() override
    {
        device.reset();
        port.reset();
        owner.reset();
        setErrorReporter({});
        TelephonyService::install(nullptr);
        installDeviceSelector(nullptr);
        installLineAppStore(nullptr);
    }

    QString wavers() const { return dir.filePath(QStringLiteral("wavers")); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList recordings() const { return QDir(wavers()).entryList(QDir::Files, QDir::Name); }

    // An incoming call, answered and connected.
    ProviderCallId answerCall()
    {
        device->AutoAnswer();
        Delay(20);
        const ProviderCallId call = provider->offerCall(0, MediaMode::AutomatedVoice | MediaMode::DataModem);
        Delay(20);
        provider->ring(call, 2);
        EXPECT_TRUE(waitFor([this] { return log.contains(QStringLiteral("connect")); }));
        log.clear();
        return call;
    }

    // An outgoing call, connected as soon as dialling ends.
    ProviderCallId dialCall()
    {
        device->Dial(QStringLiteral("5551234"));
        EXPECT_TRUE(waitFor([this] { return log.contains(QStringLiteral("connect")); }));
        log.clear();
        return provider->calls().back();
    }

    // Pushes audio in parts of `seconds` (no more than the call's frame queue holds),
    // letting the device take each part.
    void pushAudio(ProviderCallId call, const std::vector<std::int16_t> &samples, int seconds = 4)
    {
        const std::size_t kPart = static_cast<std::size_t>(seconds) * 8000;
        for (std::size_t at = 0; at < samples.size(); at += kPart) {
            const std::size_t n = std::min(kPart, samples.size() - at);
            // A busy machine may leave the device behind: a full queue would drop frames.
            waitFor([&] { return provider->queuedFromLine(call) == 0; });
            provider->pushAudio(
                call, std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                samples.begin() + static_cast<std::ptrdiff_t>(at + n)));
            Delay(5);
        }
        Delay(20);
    }

    static bool waitFor(const std::function<bool()> &done, std::uint32_t ms = 5000)
    {
        return waitUntil(done, ms);
    }
    bool waitLog(const QString &entry)
    {
        return waitFor([&] { return log.contains(entry); });
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<FakeSelector> selector;
    TestProvider *provider = nullptr;
    std::unique_ptr<TComponentOwner> owner;
    std::unique_ptr<TApdComPort> port;
    std::unique_ptr<TApdTapiDevice> device;
    QStringList log;
};

} // namespace tollvane::line::voicetest
