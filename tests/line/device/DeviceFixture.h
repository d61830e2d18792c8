#pragma once

// What the line device tests share: a telephony service over one scripted provider, a
// window's component list with a serial port, call log and status display, and a
// recorder of every event the device fires, in order.
#include "line/DeviceSelector.h"
#include "line/LineAppStore.h"
#include "line/TApdAbstractTapiStatus.h"
#include "line/TApdCustomTapiDevice.h"
#include "line/TApdTapiLog.h"
#include "line/port/TApdComPort.h"
#include "line/service/TelephonyService.h"
#include "platform/MessagePump.h"
#include "support/line/ScriptedProvider.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace tollvane::line::devicetest {

using testing::ScriptedProvider;

// What dialling leads to.
enum class DialOutcome { Connected, Busy, Dialing };

// The scripted provider, plus: a dialled call goes busy or stays dialling on request,
// and a drop reaches idle even with automatic states off.
class TestProvider : public ScriptedProvider {
public:
    using ScriptedProvider::ScriptedProvider;

    DialOutcome outcome = DialOutcome::Connected;
    // Answering leaves the call accepted; the test connects it (a modem takes a moment).
    bool manualAnswer = false;

    LineResult answer(ProviderCallId call) override
    {
        setAutoStates(!manualAnswer);
        const LineResult result = ScriptedProvider::answer(call);
        setAutoStates(true);
        return result;
    }

    std::int64_t makeCall(int line, const QString &dial, const CallParams &params) override
    {
        setAutoStates(outcome == DialOutcome::Connected);
        const std::int64_t id = ScriptedProvider::makeCall(line, dial, params);
        setAutoStates(true);
        if (id > 0 && outcome == DialOutcome::Busy)
            busy(static_cast<ProviderCallId>(id));
        return id;
    }

    int count(Op op) const
    {
        int n = 0;
        for (const Request &r : requests())
            if (r.op == op)
                ++n;
        return n;
    }
};

class MemoryStore : public LineAppStore {
public:
    QMap<QString, QString> values;
    QStringList valueNames() override { return values.keys(); }
    void writeValue(const QString &name, const QString &value) override { values[name] = value; }
    void deleteValue(const QString &name) override { values.remove(name); }
};

struct StatusReport {
    bool first, last;
    int device, message, p1, p2, p3;
};

class RecordingStatus : public TApdAbstractTapiStatus {
public:
    using TApdAbstractTapiStatus::TApdAbstractTapiStatus;
    std::vector<StatusReport> reports;
    void UpdateDisplay(bool First, bool Last, int Device, int Message, int Param1, int Param2,
                       int Param3) override
    {
        reports.push_back({First, Last, Device, Message, Param1, Param2, Param3});
    }
};

// The selection dialog stand-in: answers with `choice`, or cancels when it is empty.
class FakeSelector : public DeviceSelector {
public:
    int shown = 0;
    QString choice;
    DeviceSelectionRequest lastRequest;
    bool selectDevice(DeviceSelectionRequest &request) override
    {
        ++shown;
        lastRequest = request;
        if (choice.isEmpty())
            return false;
        request.deviceName = choice;
        return true;
    }
};

// A device that shows when the voice hooks are called.
class HookedDevice : public TApdCustomTapiDevice {
public:
    using TApdCustomTapiDevice::TApdCustomTapiDevice;
    std::function<void(const QString &)> note;
    using TApdCustomTapiDevice::ReportStatus;

protected:
    void WaveStopPlayback() override
    {
        if (note)
            note(QStringLiteral("stop playback"));
        WaveState = wsIdle;
    }
    void WaveStopRecording() override
    {
        if (note)
            note(QStringLiteral("stop recording"));
        WaveState = wsIdle;
    }
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpLines({ScriptedProvider::defaultLine()}); }

    void SetUpLines(std::vector<ProviderLine> lines)
    {
        store = std::make_shared<MemoryStore>();
        installLineAppStore(store);
        selector = std::make_shared<FakeSelector>();
        installDeviceSelector(selector);
        auto p = std::make_unique<TestProvider>(std::move(lines));
        provider = p.get();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::move(p));
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override
    {
        device.reset();
        status.reset();
        log.reset();
        port.reset();
        owner.reset();
        TelephonyService::install(nullptr);
        installDeviceSelector(nullptr);
        installLineAppStore(nullptr);
    }

    // The window: port, call log and status display, then the device (which links them).
    HookedDevice &makeDevice(const QString &selected = QStringLiteral("Scripted Line 1"))
    {
        owner = std::make_unique<TComponentOwner>();
        port = std::make_unique<TApdComPort>(owner.get());
        log = std::make_unique<TApdTapiLog>(owner.get());
        log->TapiHistoryName = dir.filePath(QStringLiteral("QUORTAPI.HIS"));
        status = std::make_unique<RecordingStatus>(owner.get());
        device = std::make_unique<HookedDevice>(owner.get());
        if (!selected.isEmpty())
            device->SetSelectedDevice(selected);
        device->note = [this](const QString &what) { events << what; };
        attach(*device);
        return *device;
    }

    // The window's components without a device (a test places its own).
    void makeWindow()
    {
        owner = std::make_unique<TComponentOwner>();
        port = std::make_unique<TApdComPort>(owner.get());
        log = std::make_unique<TApdTapiLog>(owner.get());
        log->TapiHistoryName = dir.filePath(QStringLiteral("QUORTAPI.HIS"));
        status = std::make_unique<RecordingStatus>(owner.get());
    }

    void attach(TApdCustomTapiDevice &d)
    {
        d.OnTapiLog = [this](TApdCustomTapiDevice *, TTapiLogCode code) {
            events << QStringLiteral("log %1").arg(int(code));
        };
        d.OnTapiStatus = [this](TApdCustomTapiDevice *, bool first, bool last, int, int message, int p1,
                                int p2, int p3) {
            statusEvents.push_back({first, last, 0, message, p1, p2, p3});
            if (message == kStatusRetryWait)
                events << QStringLiteral("retry wait");
        };
        d.OnTapiConnect = [this](TApdCustomTapiDevice *) { events << QStringLiteral("connect"); };
        d.OnTapiFail = [this](TApdCustomTapiDevice *) { events << QStringLiteral("fail"); };
        d.OnTapiPortOpen = [this](TApdCustomTapiDevice *) { events << QStringLiteral("port open"); };
        d.OnTapiPortClose = [this](TApdCustomTapiDevice *) { events << QStringLiteral("port close"); };
        d.OnTapiDTMF = [this](TApdCustomTapiDevice *, char digit, int error) {
            events << QStringLiteral("digit %1 %2").arg(QChar::fromLatin1(digit)).arg(error);
        };
        d.OnTapiCallerID = [this](TApdCustomTapiDevice *, const QString &id, const QString &name) {
            events << QStringLiteral("caller [%1] [%2]").arg(id, name);
        };
    }

    // Lets the service's messages and the device's notifications run.
    static void settle(std::uint32_t ms = 40) { Delay(ms); }

    static bool waitFor(const std::function<bool()> &done, std::uint32_t ms = 5000)
    {
        return waitUntil(done, ms);
    }

    // Waits until the device reports the line free.
    void waitIdle()
    {
        ASSERT_TRUE(waitFor([this] { return device->CallState() == 0; }));
    }

    // The incoming call the provider offers last.
    ProviderCallId offer(std::uint32_t media = MediaMode::AutomatedVoice | MediaMode::DataModem,
                         CallInfo info = {})
    {
        const ProviderCallId call = provider->offerCall(0, media, info);
        settle();
        return call;
    }

    QStringList logCodes() const
    {
        QStringList codes;
        for (const QString &e : events)
            if (e.startsWith(QStringLiteral("log ")))
                codes << e.mid(4);
        return codes;
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<FakeSelector> selector;
    TestProvider *provider = nullptr;
    std::unique_ptr<TComponentOwner> owner;
    std::unique_ptr<TApdComPort> port;
    std::unique_ptr<TApdTapiLog> log;
    std::unique_ptr<RecordingStatus> status;
    std::unique_ptr<HookedDevice> device;
    QStringList events;
    std::vector<StatusReport> statusEvents;
};

} // namespace tollvane::line::devicetest
