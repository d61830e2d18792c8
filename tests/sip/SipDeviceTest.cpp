// The line device with voice on a SIP line, the way the answering machine uses it:
// sipp calls, the device answers on the first ring, plays the greeting into the call,
// hears the caller's key, records the caller until the BYE, and saves the message. The
// line comes from the "sip" module, loaded as the program loads it.
#include "SipPeer.h"

#include "line/device/DeviceFixture.h"
#include "line/service/ProviderRegistry.h"
#include "line/sip/RegisterSip.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/Riff.h"
#include "support/LineWaveFiles.h"

#include <QFile>
#include <QtEndian>

#include <sys/stat.h>

namespace tollvane::line::sip::test {
namespace {

using tollvane::testing::writeWave;

class SipDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveSipp())
            GTEST_SKIP() << "sipp is not installed: the SIP peer tests need it (apt-get install sip-tester)";
        ASSERT_TRUE(dir.isValid());
        installLineAppStore(std::make_shared<devicetest::MemoryStore>());
        installDeviceSelector(std::make_shared<devicetest::FakeSelector>());
        // The line as the program gets it: from telephony.ini through the registry, so the
        // provider is the module's and its wake-ups must reach this program's wave devices.
        port = freeUdpPort();
        const QString ini = dir.filePath(QStringLiteral("telephony.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[office]\nprovider=sip\nname=Office SIP\naddress=127.0.0.1\nport=%1\n")
                       .arg(port)
                       .toUtf8());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0600), 0);
        registerSipProvider();
        std::vector<std::unique_ptr<LineProvider>> providers = loadProviders(ini);
        ASSERT_EQ(providers.size(), 1u);
        ASSERT_TRUE(codeFileOf(providers[0].get()).endsWith(QStringLiteral("/libtollvane-sip.so")))
            << codeFileOf(providers[0].get()).toStdString();
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        setErrorReporter([this](const QString &text) { log << QStringLiteral("error ") + text; });

        owner = std::make_unique<TComponentOwner>();
        comPort = std::make_unique<TApdComPort>(owner.get());
        device = std::make_unique<TApdTapiDevice>(owner.get());
        device->SetSelectedDevice(QStringLiteral("Office SIP"));
        device->SetEnableVoice(true);
        device->MaxAttempts = 1;
        device->RecordingFolder = dir.filePath(QStringLiteral("wavers"));
        device->OnTapiConnect = [this](TApdCustomTapiDevice *) { log << QStringLiteral("connect"); };
        device->OnTapiWaveNotify = [this](TApdTapiDevice *, TWaveMessage m) {
            log << QStringLiteral("wave %1").arg(int(m));
        };
        device->OnTapiDTMF = [this](TApdCustomTapiDevice *, char digit, int) {
            log << QStringLiteral("key %1").arg(QLatin1Char(digit));
        };
        device->OnTapiCallerID = [this](TApdCustomTapiDevice *, const QString &number, const QString &name) {
            log << QStringLiteral("caller %1 %2").arg(number, name);
        };
    }

    void TearDown() override
    {
        device.reset();
        comPort.reset();
        owner.reset();
        setErrorReporter({});
        TelephonyService::install(nullptr);
        installDeviceSelector(nullptr);
        installLineAppStore(nullptr);
    }

    bool waitLog(const QString &entry, std::uint32_t ms)
    {
        return waitUntil([&] { return log.contains(entry); }, ms);
    }

    QTemporaryDir dir;
    std::uint16_t port = 0;
    std::unique_ptr<TComponentOwner> owner;
    std::unique_ptr<TApdComPort> comPort;
    std::unique_ptr<TApdTapiDevice> device;
    QStringList log;
};

TEST_F(SipDevice, AnsweringMachineTakesTheCallPlaysTheGreetingAndRecordsTheMessage)
{
    writeWave(dir.filePath(QStringLiteral("greeting.wav")), tone(1000, 1.0));
    device->AnswerOnRing = 1;
    device->AutoAnswer();

    Sipp sipp;
    // The caller listens to the greeting, presses 1, speaks (a tone) and hangs up.
    std::vector<std::int16_t> caller = tone(0, 1.5);
    append(caller, dtmf('1', 0.12));
    append(caller, tone(0, 0.3));
    append(caller, tone(700, 2.0));
    sipp.writeAudio(caller);
    sipp.start(QStringLiteral("uac_call.xml"),
               {QStringLiteral("-key"), QStringLiteral("from_line"),
                QStringLiteral("From: \"Wang\" <sip:13912345678@127.0.0.1>"), QStringLiteral("-key"),
                QStringLiteral("id_line"), QStringLiteral("X-Test: none"), QStringLiteral("-d"),
                QStringLiteral("5000"), QStringLiteral("-s"), QStringLiteral("2000"),
                QStringLiteral("127.0.0.1:%1").arg(port)});

    ASSERT_TRUE(waitLog(QStringLiteral("connect"), 15000))
        << log.join(',').toStdString() << sipp.output().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("caller 13912345678 Wang"))) << log.join(',').toStdString();
    device->PlayWaveFile(dir.filePath(QStringLiteral("greeting.wav")));
    ASSERT_TRUE(waitLog(QStringLiteral("key 1"), 10000)) << log.join(',').toStdString();
    // The key stopped the greeting; the message is recorded until the caller's BYE.
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2"), 10000)) << log.join(',').toStdString();
    device->StartWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 5"), 20000)) << log.join(',').toStdString();
    const QString saved = dir.filePath(QStringLiteral("message.wav"));
    device->SaveWaveFile(saved, false);
    EXPECT_GE(tollvane::testing::readWave(saved).data.size(),
              2 * 8000); // at least the caller's two seconds of speech
    EXPECT_EQ(sipp.finish(), 0) << sipp.output().toStdString();
    for (const QString &entry : log)
        EXPECT_FALSE(entry.startsWith(QLatin1String("error"))) << entry.toStdString();
}

} // namespace
} // namespace tollvane::line::sip::test
