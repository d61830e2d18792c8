// The components around the line device: linking through the owner, the call log file,
// the status display, the serial port and the machine's port list.
#include "DeviceFixture.h"

#include "line/port/SerialPorts.h"
#include "line/service/DataLine.h"
#include "platform/ApdException.h"

#include <QDir>
#include <QFile>

namespace tollvane::line::devicetest {
namespace {

class MinimalStatus : public TApdAbstractTapiStatus {
public:
    using TApdAbstractTapiStatus::TApdAbstractTapiStatus;
    void UpdateDisplay(bool, bool, int, int, int, int, int) override {}
};

// A panel: a component that owns components of its own.
class Panel : public TApdComponent {
public:
    explicit Panel(TComponentOwner *owner) : TApdComponent(owner) { InsertIntoOwner(); }
    ~Panel() override { RemoveFromOwner(); }
    const TComponentOwner *OwnedComponents() const override { return &inner; }
    TComponentOwner inner;
};

TEST_F(DeviceTest, DeviceLinksTheFirstFreeComponentsOfItsOwner)
{
    TComponentOwner window;
    TApdComPort port1(&window), port2(&window);
    port1.AutoOpen = true;
    MinimalStatus status1(&window);
    TApdTapiLog log1(&window);
    TApdCustomTapiDevice first(&window);
    EXPECT_EQ(first.ComPort(), &port1);
    EXPECT_EQ(port1.TapiMode, tmOn);
    EXPECT_FALSE(port1.AutoOpen);
    EXPECT_EQ(port2.TapiMode, tmAuto);
    EXPECT_EQ(first.StatusDisplay(), &status1);
    EXPECT_EQ(status1.TapiDevice(), &first);
    EXPECT_EQ(first.TapiLog(), &log1);
    EXPECT_EQ(log1.TapiDevice(), &first);

    // A second device finds no free status display or log; later ones get linked.
    TApdCustomTapiDevice second(&window);
    EXPECT_EQ(second.StatusDisplay(), nullptr);
    EXPECT_EQ(second.TapiLog(), nullptr);
    MinimalStatus status2(&window);
    TApdTapiLog log2(&window);
    EXPECT_EQ(second.StatusDisplay(), &status2);
    EXPECT_EQ(second.TapiLog(), &log2);
    EXPECT_EQ(first.StatusDisplay(), &status1);
}

TEST_F(DeviceTest, ComponentsPlacedAfterTheDeviceAreLinkedAndRemovalClearsTheLinks)
{
    TComponentOwner window;
    TApdCustomTapiDevice device(&window);
    EXPECT_EQ(device.ComPort(), nullptr);
    {
        TApdComPort port(&window);
        MinimalStatus status(&window);
        TApdTapiLog log(&window);
        EXPECT_EQ(device.ComPort(), &port);
        EXPECT_EQ(port.TapiMode, tmOn);
        EXPECT_FALSE(port.AutoOpen);
        EXPECT_EQ(device.StatusDisplay(), &status);
        EXPECT_EQ(device.TapiLog(), &log);
    }
    EXPECT_EQ(device.ComPort(), nullptr);
    EXPECT_EQ(device.StatusDisplay(), nullptr);
    EXPECT_EQ(device.TapiLog(), nullptr);
}

TEST_F(DeviceTest, PortFromAnotherWindowOrWithoutOwnerIsUnlinkedWhenDestroyed)
{
    TComponentOwner window;
    TApdCustomTapiDevice device(&window);
    {
        TComponentOwner otherWindow;
        TApdComPort port(&otherWindow);
        device.SetComPort(&port);
        ASSERT_EQ(device.ComPort(), &port);
    }
    EXPECT_EQ(device.ComPort(), nullptr);

    {
        TApdComPort unowned(nullptr);
        device.SetComPort(&unowned);
    }
    EXPECT_EQ(device.ComPort(), nullptr);
    // The line device goes on working without a port: a clear error, not a stale pointer.
    EXPECT_THROW(device.AutoAnswer(), EPortNotAssigned);
}

TEST_F(DeviceTest, RemovedDeviceUnlinksItsComponents)
{
    TComponentOwner window;
    MinimalStatus status(&window);
    TApdTapiLog log(&window);
    {
        TApdCustomTapiDevice device(&window);
        ASSERT_EQ(status.TapiDevice(), &device);
    }
    EXPECT_EQ(status.TapiDevice(), nullptr);
    EXPECT_EQ(log.TapiDevice(), nullptr);
}

TEST_F(DeviceTest, PortInsideAPanelIsFoundDepthFirst)
{
    TComponentOwner window;
    Panel panel(&window);
    TApdComPort inner(&panel.inner);
    TApdComPort outer(&window);
    TApdCustomTapiDevice device(&window);
    EXPECT_EQ(device.ComPort(), &inner);
}

TEST_F(DeviceTest, RelinkingAStatusDisplayMovesItBetweenDevices)
{
    TComponentOwner window;
    TApdCustomTapiDevice a(&window), b(&window);
    MinimalStatus status(nullptr);
    status.SetTapiDevice(&a);
    EXPECT_EQ(a.StatusDisplay(), &status);
    b.SetStatusDisplay(&status);
    EXPECT_EQ(status.TapiDevice(), &b);
    EXPECT_EQ(a.StatusDisplay(), nullptr);
    status.SetTapiDevice(nullptr);
    EXPECT_EQ(b.StatusDisplay(), nullptr);
}

TEST_F(DeviceTest, StatusDisplayPropertiesGoToItsDisplayWindow)
{
    MinimalStatus status(nullptr);
    EXPECT_EQ(status.Caption(), QStringLiteral("Call Progress"));
    EXPECT_FALSE(status.Answering);
    status.SetCaption(QStringLiteral("Line 1"));
    status.SetVisible(true);
    status.SetCtl3D(false);
    status.SetPosition(QRect(10, 20, 200, 100));
    EXPECT_EQ(status.Caption(), QStringLiteral("Line 1"));
    EXPECT_TRUE(status.Visible());
    EXPECT_FALSE(status.Ctl3D());
    EXPECT_EQ(status.Position(), QRect(10, 20, 200, 100));
}

TEST_F(DeviceTest, AnsweringFollowsAutoAnswerAndDial)
{
    HookedDevice &d = makeDevice();
    d.AutoAnswer();
    EXPECT_TRUE(status->Answering);
    d.CancelCall();
    waitIdle();
    d.Dial(QStringLiteral("1"));
    EXPECT_FALSE(status->Answering);
}

TEST_F(DeviceTest, CallLogWritesOneLinePerCodeWithTheExactTexts)
{
    HookedDevice &d = makeDevice();
    log->DateTimeText = [](const QDateTime &) { return QStringLiteral("2005-6-1 14:03:07"); };
    d.Dial(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }));
    d.CancelCall();
    settle();

    QFile file(log->TapiHistoryName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("2005-6-1 14:03:07 : call started\r\n"
                                         "2005-6-1 14:03:07 :   dialing 5551234\r\n"
                                         "2005-6-1 14:03:07 :   connected\r\n"
                                         "2005-6-1 14:03:07 :   cancelled\r\n"
                                         "2005-6-1 14:03:07 :   dropped\r\n"
                                         "2005-6-1 14:03:07 : call finished\r\n\r\n"));
}

struct LogTextCase {
    int code;
    const char *text;
};

TEST(TapiLogText, EveryCodeHasItsText)
{
    const LogTextCase cases[] = {
        {1, "call started"},
        {2, "call finished\r\n"},
        {3, "  dialing 88"},
        {4, "  accepting"},
        {5, "  answering"},
        {6, "  connected"},
        {7, "  cancelled"},
        {8, "  dropped"},
        {9, "  busy"},
        {10, "  dial failed"},
        {11, "  received digit"},
        {0, ""},
        {12, ""},
    };
    for (const LogTextCase &c : cases)
        EXPECT_EQ(TApdTapiLog::LogText(static_cast<TTapiLogCode>(c.code), QStringLiteral("88")),
                  QString::fromLatin1(c.text))
            << c.code;
}

TEST(TapiLogFile, WritesNothingForUnknownCodesOrAnEmptyNameAndRaisesOnIoErrors)
{
    QTemporaryDir dir;
    TApdTapiLog log(nullptr);
    EXPECT_EQ(log.TapiHistoryName, QStringLiteral("QUORTAPI.HIS"));
    log.TapiHistoryName = dir.filePath(QStringLiteral("h.his"));
    log.UpdateLog(static_cast<TTapiLogCode>(12));
    log.UpdateLog(ltapiNone);
    EXPECT_FALSE(QFile::exists(log.TapiHistoryName));

    log.UpdateLog(ltapiBusy);
    log.UpdateLog(ltapiBusy); // appends
    QFile file(log.TapiHistoryName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("  busy\r\n"), 2);

    log.TapiHistoryName.clear();
    log.UpdateLog(ltapiBusy); // nothing, no error

    log.TapiHistoryName = dir.filePath(QStringLiteral("missing/folder/h.his"));
    EXPECT_THROW(log.UpdateLog(ltapiBusy), EInOutError);
}

TEST(SerialPortList, KnownKindsInNumericOrderAndNothingElse)
{
    QTemporaryDir dev;
    for (const char *name :
         {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyS0", "ttyUSBx", "tty5", "console"}) {
        QFile f(dev.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList names;
    for (const QString &path : serialPortDevices(dev.path()))
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyS2"), QStringLiteral("ttyS10"),
                                  QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM1")}));
    EXPECT_TRUE(canOpenSerialPort(dev.filePath(QStringLiteral("ttyS0"))));
    EXPECT_FALSE(canOpenSerialPort(dev.filePath(QStringLiteral("ttyS99"))));
}

TEST(ComPort, OpensWithTheCallsHandleAndRefusesWithoutOne)
{
    TApdComPort port(nullptr);
    EXPECT_EQ(port.TapiMode, tmAuto);
    EXPECT_TRUE(port.AutoOpen);
    port.TapiCommHandle = kInvalidCommHandle;
    EXPECT_THROW(port.SetOpen(true), EAPDException);
    EXPECT_FALSE(port.Open());
    port.TapiCommHandle = kNoCommHandle;
    port.ComNumber = 0;
    EXPECT_THROW(port.SetOpen(true), EAPDException);
    // A handle that names no data channel (the call is gone) does not open it either.
    constexpr int kHandle = 987654;
    port.TapiCommHandle = kHandle;
    EXPECT_THROW(port.SetOpen(true), EAPDException);
    auto channel = std::make_shared<DataLine>(std::make_shared<CallAudio>());
    registerDataLine(kHandle, channel);
    port.SetOpen(true);
    EXPECT_TRUE(port.Open());
    EXPECT_EQ(port.Channel(), channel);
    port.ReceiveBlock("abc");
    port.PutBlock("de");
    EXPECT_EQ(port.InBuffUsed(), 3);
    EXPECT_EQ(port.OutBuffUsed(), 2);
    port.FlushInBuffer();
    port.FlushOutBuffer();
    EXPECT_EQ(port.InBuffUsed() + port.OutBuffUsed(), 0);

    // Closing the port ends its channel.
    std::vector<DataLine::Event> heard;
    QObject::connect(channel.get(), &DataLine::lineEvent, [&](DataLine::Event e) { heard.push_back(e); });
    port.SetOpen(false);
    EXPECT_TRUE(channel->closed());
    EXPECT_EQ(heard, std::vector<DataLine::Event>{DataLine::Event::Closed});
    EXPECT_EQ(port.Channel(), nullptr);
    unregisterDataLine(kHandle);
}

} // namespace
} // namespace tollvane::line::devicetest
