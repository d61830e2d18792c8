// The send component on the simulated exchange, in real time, with tollvane-phone as the
// number dialled: a fax machine that writes what it receives, and a busy number.
#include "fax/engine/FaxLoopback.h"
#include "fax/engine/TApdSendFax.h"
#include "line/device/DeviceFixture.h"
#include "line/sim/SimProvider.h"

#include <QElapsedTimer>
#include <QProcess>

namespace tollvane::fax {
namespace {

struct Events {
    QStringList list;
    QElapsedTimer sinceStart;
    qint64 finishedAfterMs = -1;
    void attach(TApdAbstractFax &fax)
    {
        fax.OnFaxLog = [this](TApdAbstractFax *, TFaxLogCode c) { list << QStringLiteral("log %1").arg(c); };
        fax.OnFaxError = [this](TApdAbstractFax *, int e) { list << QStringLiteral("error %1").arg(e); };
        fax.OnFaxFinish = [this](TApdAbstractFax *, int e) {
            list << QStringLiteral("finish %1").arg(e);
            finishedAfterMs = sinceStart.elapsed();
        };
    }
    bool finished() const { return finishedAfterMs >= 0; }
};

class FaxOnSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        line::installLineAppStore(std::make_shared<line::devicetest::MemoryStore>());
        line::installDeviceSelector(std::make_shared<line::devicetest::FakeSelector>());
        std::vector<std::unique_ptr<line::LineProvider>> providers;
        providers.push_back(std::make_unique<line::sim::SimProvider>());
        line::TelephonyService::install(std::make_unique<line::TelephonyService>(std::move(providers)));
        owner = std::make_unique<line::TComponentOwner>();
        port = std::make_unique<line::TApdComPort>(owner.get());
        device = std::make_unique<line::TApdCustomTapiDevice>(owner.get());
        device->SetSelectedDevice(QStringLiteral("Tollvane Simulated Line"));
        device->SetEnableVoice(false);
        send = std::make_unique<TApdSendFax>(owner.get());
        send->ComPort = port.get();
        send->DialAttempts = 1;
        events.attach(*send);
        device->OnTapiPortOpen = [this](line::TApdCustomTapiDevice *) {
            events.sinceStart.start();
            send->StartSend();
        };
    }
    void TearDown() override
    {
        if (phone.state() != QProcess::NotRunning) {
            phone.kill();
            phone.waitForFinished(3000);
        }
        send.reset();
        device.reset();
        port.reset();
        owner.reset();
        line::TelephonyService::install(nullptr);
        line::installDeviceSelector(nullptr);
        line::installLineAppStore(nullptr);
        QDir::setCurrent(previous);
    }

    // tollvane-phone standing behind a number; waits until the exchange knows it.
    void farEnd(const QStringList &arguments)
    {
        phone.setProcessChannelMode(QProcess::MergedChannels);
        phone.start(QStringLiteral(PHONE_BIN), QStringList{QStringLiteral("--home"), dir.path()} + arguments);
        ASSERT_TRUE(phone.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return phone.state() != QProcess::Running || phone.canReadLine(); }, 10000));
        ASSERT_EQ(phone.state(), QProcess::Running) << phone.readAll().toStdString();
    }

    QTemporaryDir dir;
    QString previous;
    std::unique_ptr<line::TComponentOwner> owner;
    std::unique_ptr<line::TApdComPort> port;
    std::unique_ptr<line::TApdCustomTapiDevice> device;
    std::unique_ptr<TApdSendFax> send;
    Events events;
    QProcess phone;
};

TEST_F(FaxOnSim, SendComponentDeliversThePagesToAFaxMachineThatWritesThemAsSent)
{
    const QString sent = dir.filePath(QStringLiteral("send.fax"));
    test::writePages(sent, {test::textPage(41, 320, kStandardWidth, false, 0.3), test::textPage(42, 320, kStandardWidth, false, 0.3)}, "OURS");
    const QString out = dir.filePath(QStringLiteral("got.fax"));
    farEnd({QStringLiteral("answer"), QStringLiteral("5550123"), QStringLiteral("--fax-receive"), out});

    send->FaxFile = sent;
    send->PhoneNumber = QStringLiteral("5550123");
    send->SetStationID(QStringLiteral("OURS"));
    int statusCount = 0;
    send->OnFaxStatus = [&](TApdAbstractFax *, bool, bool) { ++statusCount; };
    device->OpenPassthrough();
    ASSERT_TRUE(waitUntil([&] { return events.finished(); }, 58000)) << events.list.join(", ").toStdString();
    EXPECT_EQ(events.list, (QStringList{"log 1", "log 2", "finish 0"})) << send->LastErrorText().toStdString()
                                                                       << " after " << events.finishedAfterMs;
    EXPECT_EQ(send->PagesInJob(), 2);
    EXPECT_GE(statusCount, 10) << "status at least once a second";
    device->CancelCall();
    // The far end has written the fax once it reports its result.
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += phone.readAll();
            return said.contains("\"fax-result\"");
        },
        15000))
        << said.toStdString();
    const auto want = test::readPages(sent);
    const auto got = test::readPages(out);
    ASSERT_EQ(got.size(), want.size()) << said.toStdString();
    for (std::size_t p = 0; p < want.size(); ++p)
        EXPECT_TRUE(got[p].lines == want[p].lines) << "page " << p + 1;
}

TEST_F(FaxOnSim, BusyNumberEndsTheSendAtOnceWithTheLinesResult)
{
    farEnd({QStringLiteral("answer"), QStringLiteral("5550000"), QStringLiteral("--busy")});
    const QString sent = dir.filePath(QStringLiteral("send.fax"));
    test::writePages(sent, {test::textPage(43, 100)});
    send->FaxFile = sent;
    send->PhoneNumber = QStringLiteral("5550000");
    device->OpenPassthrough();
    ASSERT_TRUE(waitUntil([&] { return events.finished(); }, 15000)) << events.list.join(", ").toStdString();
    EXPECT_EQ(events.list, (QStringList{"log 1", "log 3", QStringLiteral("error %1").arg(ecFaxBusy),
                                        QStringLiteral("finish %1").arg(ecFaxBusy)}));
    EXPECT_LT(events.finishedAfterMs, 6000) << "the exchange's busy, not a fax time-out";
}

} // namespace
} // namespace tollvane::fax
