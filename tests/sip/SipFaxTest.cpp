// Fax over the SIP line: two SIP lines on 127.0.0.1, each held by a line device with its
// port (as the fax workspace holds it), one sending a page file to the other in G.711
// pass-through, PCMU and PCMA. The page arrives as it was sent, both ends report
// success, and the jitter buffers neither stretched nor dropped anything.
#include "SipPeer.h"

#include "fax/engine/FaxLoopback.h"
#include "fax/engine/TApdReceiveFax.h"
#include "fax/engine/TApdSendFax.h"
#include "line/device/DeviceFixture.h"
#include "line/service/ProviderRegistry.h"
#include "line/sip/RegisterSip.h"

#include <QDate>
#include <QFile>

#include <sys/stat.h>

namespace tollvane::line::sip::test {
namespace {

using fax::TApdAbstractFax;

struct Events {
    QStringList list;
    void attach(TApdAbstractFax &fax)
    {
        fax.OnFaxLog = [this](TApdAbstractFax *, fax::TFaxLogCode c) { list << QStringLiteral("log %1").arg(c); };
        fax.OnFaxError = [this](TApdAbstractFax *, int e) { list << QStringLiteral("error %1").arg(e); };
        fax.OnFaxFinish = [this](TApdAbstractFax *, int e) { list << QStringLiteral("finish %1").arg(e); };
    }
    bool finished() const { return !list.filter(QStringLiteral("finish")).isEmpty(); }
};

// One line device with its own port, on an owner of its own.
struct Station {
    std::unique_ptr<TComponentOwner> owner = std::make_unique<TComponentOwner>();
    std::unique_ptr<TApdComPort> port = std::make_unique<TApdComPort>(owner.get());
    std::unique_ptr<TApdCustomTapiDevice> device = std::make_unique<TApdCustomTapiDevice>(owner.get());
    explicit Station(const QString &line)
    {
        device->SetSelectedDevice(line);
        device->SetEnableVoice(false);
    }
    ~Station()
    {
        device.reset();
        port.reset();
    }
};

class SipFax : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QDir().mkpath(QStringLiteral("FAXs"));
        installLineAppStore(std::make_shared<devicetest::MemoryStore>());
        installDeviceSelector(std::make_shared<devicetest::FakeSelector>());
        const std::uint16_t sendPort = freeUdpPort();
        std::uint16_t receivePort = freeUdpPort();
        while (receivePort == sendPort)
            receivePort = freeUdpPort();
        const QString codec = QString::fromLatin1(GetParam());
        const QString ini = dir.filePath(QStringLiteral("telephony.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[a]\nprovider=sip\nname=Fax A\naddress=127.0.0.1\nport=%1\n"
                                  "domain=127.0.0.1:%2\ncodecs=%3\n"
                                  "[b]\nprovider=sip\nname=Fax B\naddress=127.0.0.1\nport=%2\ncodecs=%3\n")
                       .arg(sendPort)
                       .arg(receivePort)
                       .arg(codec)
                       .toUtf8());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0600), 0);
        registerSipProvider();
        std::vector<std::unique_ptr<LineProvider>> providers = loadProviders(ini);
        ASSERT_EQ(providers.size(), 2u);
        sender = static_cast<SipProvider *>(providers[0].get());
        receiver = static_cast<SipProvider *>(providers[1].get());
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
    }
    void TearDown() override
    {
        TelephonyService::install(nullptr);
        installDeviceSelector(nullptr);
        installLineAppStore(nullptr);
        QDir::setCurrent(previous);
    }

    QTemporaryDir dir;
    QString previous;
    SipProvider *sender = nullptr;
    SipProvider *receiver = nullptr;
};

TEST_P(SipFax, PageCrossesInG711PassThroughUnchanged)
{
    const QString sent = dir.filePath(QStringLiteral("page.fax"));
    fax::test::writePages(sent, {fax::test::textPage(11, 400, fax::kStandardWidth, false, 0.3)}, "SIP A");

    Station b(QStringLiteral("Fax B"));
    fax::TApdReceiveFax receive(b.owner.get());
    receive.ComPort = b.port.get();
    receive.DestinationDir = QStringLiteral("FAXs");
    receive.FaxFileExt = QStringLiteral("FAX");
    receive.FaxNameMode = fax::fnMonthDay;
    receive.OneFax = true;
    Events received;
    received.attach(receive);
    b.device->OnTapiPortOpen = [&](TApdCustomTapiDevice *) { receive.StartReceive(); };
    b.device->OpenPassthrough();
    ASSERT_TRUE(waitUntil([&] { return receive.InProgress(); }, 5000));

    Station a(QStringLiteral("Fax A"));
    fax::TApdSendFax send(a.owner.get());
    send.ComPort = a.port.get();
    send.FaxFile = sent;
    send.PhoneNumber = QStringLiteral("100");
    send.SetStationID(QStringLiteral("SIP A"));
    send.DialAttempts = 1;
    Events sending;
    sending.attach(send);
    a.device->OnTapiPortOpen = [&](TApdCustomTapiDevice *) { send.StartSend(); };
    a.device->OpenPassthrough();

    const bool done = waitUntil([&] { return sending.finished() && received.finished(); }, 55000);
    const QString report = QStringLiteral("sent: %1; received: %2; at %3/%4 bit/s, sending page %5")
                               .arg(sending.list.join(", "), received.list.join(", "))
                               .arg(send.BitRate())
                               .arg(receive.BitRate())
                               .arg(send.PageInProgress());
    a.device->CancelCall();
    b.device->CancelCall();
    ASSERT_TRUE(waitUntil([&] { return a.device->CallState() == 0 && b.device->CallState() == 0; }, 5000));
    // Let both calls finish so that their media figures are in.
    Delay(500);
    for (SipProvider *p : {sender, receiver}) {
        const MediaTiming media = p->stats().media;
        SCOPED_TRACE(p == sender ? "sender" : "receiver");
        EXPECT_GT(media.packets, 1000u);
        EXPECT_EQ(media.lostFrames, 0u);
        EXPECT_EQ(media.lateFrames, 0u);
        EXPECT_EQ(media.skippedFrames, 0u);
        EXPECT_LE(media.underruns, 1u) << "at most the end of the call";
    }
    QFile faxLog(QStringLiteral("FAXs/faxlog.txt"));
    faxLog.open(QIODevice::ReadOnly);
    ASSERT_TRUE(done) << report.toStdString() << "\n" << faxLog.readAll().toStdString();
    EXPECT_EQ(sending.list, (QStringList{"log 1", "log 2", "finish 0"}));
    EXPECT_EQ(received.list, (QStringList{"log 4", "log 5", "finish 0"}));
    EXPECT_EQ(receive.RemoteID(), QStringLiteral("SIP A"));

    const auto want = fax::test::readPages(sent);
    const auto got = fax::test::readPages(receive.FaxFile);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].lines == want[0].lines) << "the page arrived as it was sent";
}

INSTANTIATE_TEST_SUITE_P(Codecs, SipFax, ::testing::Values("PCMU", "PCMA"));

} // namespace
} // namespace tollvane::line::sip::test
