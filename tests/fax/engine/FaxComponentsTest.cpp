// The fax components on a line device's port, against the scripted provider: what they
// refuse, how a passthrough line is answered and dialled, the line's own call results
// ending a send at once, and the end events of a cancel or a closed port. The fax
// itself (T.30 over the audio) runs in real time and is tested end to end.
#include "fax/engine/TApdReceiveFax.h"
#include "fax/engine/TApdSendFax.h"
#include "line/Component.h"
#include "line/TApdCustomTapiDevice.h"
#include "line/port/TApdComPort.h"
#include "line/service/DataLine.h"
#include "line/service/TelephonyService.h"
#include "platform/ApdException.h"
#include "platform/MessagePump.h"
#include "support/line/ScriptedProvider.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tollvane::fax {
namespace {

using Op = line::testing::ScriptedProvider::Op;

// Events of a component as text, in order: "log 1", "error -8101", "finish -8101", ...
struct EventLog {
    QStringList events;
    void attach(TApdAbstractFax &fax)
    {
        fax.OnFaxLog = [this](TApdAbstractFax *, TFaxLogCode code) { events << QStringLiteral("log %1").arg(code); };
        fax.OnFaxError = [this](TApdAbstractFax *, int e) { events << QStringLiteral("error %1").arg(e); };
        fax.OnFaxFinish = [this](TApdAbstractFax *, int e) { events << QStringLiteral("finish %1").arg(e); };
    }
    bool finished() const { return events.filter(QStringLiteral("finish")).size() > 0; }
};

class Owner : public line::TComponentOwner {};

class FaxComponentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        QDir().mkpath(QStringLiteral("FAXs"));
        auto provider = std::make_unique<line::testing::ScriptedProvider>();
        scripted = provider.get();
        std::vector<std::unique_ptr<line::LineProvider>> providers;
        providers.push_back(std::move(provider));
        line::TelephonyService::install(std::make_unique<line::TelephonyService>(std::move(providers)));
        owner = std::make_unique<Owner>();
        port = std::make_unique<line::TApdComPort>(owner.get());
        device = std::make_unique<line::TApdCustomTapiDevice>(owner.get());
        device->SetSelectedDevice(QStringLiteral("Scripted Line 1"));
        device->SetEnableVoice(false);
    }
    void TearDown() override
    {
        device.reset();
        port.reset();
        owner.reset();
        line::TelephonyService::install(nullptr);
        QDir::setCurrent(m_previous);
    }

    // The fax workspace's way in: a passthrough call, the port opening on it.
    void openPassthrough()
    {
        device->OpenPassthrough();
        ASSERT_TRUE(waitUntil([&] { return port->Open(); }, 3000));
        ASSERT_TRUE(port->Channel() && port->Channel()->passthrough());
    }

    static bool waitFor(const std::function<bool()> &done, std::uint32_t ms = 3000) { return waitUntil(done, ms); }

    static QString twoPages() { return QStringLiteral(TOLLVANE_TEST_DATA "/fax/two-pages.fax"); }

    line::testing::ScriptedProvider *scripted = nullptr;
    std::unique_ptr<Owner> owner;
    std::unique_ptr<line::TApdComPort> port;
    std::unique_ptr<line::TApdCustomTapiDevice> device;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(FaxComponentsTest, WithoutAnOpenPortBothRefuse)
{
    TApdReceiveFax receive(owner.get());
    TApdSendFax send(owner.get());
    send.FaxFile = twoPages();
    for (line::TApdComPort *p : {static_cast<line::TApdComPort *>(nullptr), port.get()}) {
        receive.ComPort = p;
        send.ComPort = p;
        try {
            receive.StartReceive();
            ADD_FAILURE() << "StartReceive without a port";
        } catch (const EAPDException &e) {
            EXPECT_EQ(e.code(), ecPortNotOpen);
            EXPECT_EQ(e.message(), QStringLiteral("Port not open"));
        }
        EXPECT_THROW(send.StartSend(), EAPDException);
        EXPECT_FALSE(receive.InProgress());
        EXPECT_FALSE(send.InProgress());
    }
}

TEST_F(FaxComponentsTest, StationIdentifierKeepsTwentyCharacters)
{
    TApdSendFax send(owner.get());
    send.SetStationID(QStringLiteral("0123456789012345678901234"));
    EXPECT_EQ(send.StationID(), QStringLiteral("01234567890123456789"));
}

struct DialResult {
    const char *name;
    std::function<void(line::testing::ScriptedProvider &, line::ProviderCallId)> result;
    int error;
};

TEST_F(FaxComponentsTest, BusyOrUnansweredNumberEndsTheSendAtOnce)
{
    const DialResult cases[] = {
        {"busy", [](auto &p, auto c) { p.busy(c); }, ecFaxBusy},
        {"disconnected busy", [](auto &p, auto c) { p.hangUp(c, line::DisconnectMode::Busy); }, ecFaxBusy},
        {"no answer", [](auto &p, auto c) { p.hangUp(c, line::DisconnectMode::NoAnswer); }, ecFaxNoAnswer},
        {"unreachable", [](auto &p, auto c) { p.hangUp(c, line::DisconnectMode::BadAddress); }, ecFaxNoAnswer},
    };
    for (const DialResult &c : cases) {
        SCOPED_TRACE(c.name);
        openPassthrough();
        TApdSendFax send(owner.get());
        send.ComPort = port.get();
        send.FaxFile = twoPages();
        send.PhoneNumber = QStringLiteral("5550100");
        send.DialAttempts = 1;
        EventLog log;
        log.attach(send);
        scripted->setAutoStates(false);
        const auto calls = scripted->ops().count(QStringLiteral("makeCall"));
        send.StartSend();
        EXPECT_EQ(send.PagesInJob(), 2) << "the job's size is known from the start";
        ASSERT_TRUE(waitFor([&] { return scripted->ops().count(QStringLiteral("makeCall")) > calls; }));
        EXPECT_EQ(scripted->lastRequest(Op::MakeCall)->dialString, QStringLiteral("5550100"));
        c.result(*scripted, scripted->lastRequest(Op::MakeCall)->call);
        ASSERT_TRUE(waitFor([&] { return log.finished(); }, 1000))
            << "the line's result ends it at once: " << log.events.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(log.events, (QStringList{QStringLiteral("log 1"), QStringLiteral("log 3"),
                                           QStringLiteral("error %1").arg(c.error),
                                           QStringLiteral("finish %1").arg(c.error)}));
        EXPECT_FALSE(send.InProgress());
        EXPECT_EQ(send.LastError(), c.error);
        scripted->setAutoStates(true);
        device->CancelCall();
        ASSERT_TRUE(waitFor([&] { return device->CallState() == 0 && !port->Open(); }));
    }
}

TEST_F(FaxComponentsTest, DialAttemptsRedialABusyNumber)
{
    openPassthrough();
    TApdSendFax send(owner.get());
    send.ComPort = port.get();
    send.FaxFile = twoPages();
    send.PhoneNumber = QStringLiteral("777");
    send.DialAttempts = 2;
    send.DialRetryWait = 0;
    EventLog log;
    log.attach(send);
    scripted->setAutoStates(false);
    send.StartSend();
    ASSERT_TRUE(waitFor([&] { return scripted->lastRequest(Op::MakeCall).has_value(); }));
    scripted->busy(scripted->lastRequest(Op::MakeCall)->call);
    ASSERT_TRUE(waitFor([&] { return scripted->ops().count(QStringLiteral("makeCall")) == 2; }));
    EXPECT_FALSE(log.finished());
    scripted->busy(scripted->lastRequest(Op::MakeCall)->call);
    ASSERT_TRUE(waitFor([&] { return log.finished(); }));
    EXPECT_EQ(log.events.filter(QStringLiteral("log 1")).size(), 1) << "one job, one start";
    EXPECT_EQ(log.events.last(), QStringLiteral("finish %1").arg(ecFaxBusy));
    scripted->setAutoStates(true);
}

TEST_F(FaxComponentsTest, ReceiveOnThePassthroughLineAnswersTheNextCallerOnce)
{
    openPassthrough();
    TApdReceiveFax receive(owner.get());
    receive.ComPort = port.get();
    receive.DestinationDir = QStringLiteral("FAXs");
    receive.FaxFileExt = QStringLiteral("FAX");
    receive.FaxNameMode = fnMonthDay;
    receive.OneFax = true;
    EventLog log;
    log.attach(receive);
    int accepted = 0;
    receive.OnFaxAccept = [&](TApdAbstractFax *, bool &) { ++accepted; };
    receive.StartReceive();
    EXPECT_TRUE(receive.InProgress());
    EXPECT_TRUE(receive.FaxFile.isEmpty()) << "no name before a call is through";
    receive.StartReceive(); // the second ask changes nothing
    Delay(50);
    EXPECT_FALSE(scripted->lastRequest(Op::Answer)) << "nothing rings yet";

    const line::ProviderCallId caller = scripted->offerCall(0, line::MediaMode::G3Fax);
    scripted->ring(caller);
    ASSERT_TRUE(waitFor([&] { return !receive.FaxFile.isEmpty(); }));
    EXPECT_EQ(scripted->lastRequest(Op::Answer)->call, caller);
    const QString name = QDate::currentDate().toString(QStringLiteral("MMdd")) + QStringLiteral("0001.FAX");
    EXPECT_EQ(receive.FaxFile, QStringLiteral("FAXs/") + name);
    receive.StartReceive();
    EXPECT_EQ(receive.FaxFile, QStringLiteral("FAXs/") + name);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("log 4")});

    // Nothing comes from the caller; we give up: cancelled, no file.
    receive.CancelFax();
    ASSERT_TRUE(waitFor([&] { return log.finished(); }, 5000));
    EXPECT_EQ(log.events.mid(1), (QStringList{QStringLiteral("log 7"), QStringLiteral("error %1").arg(ecFaxCancelled),
                                              QStringLiteral("finish %1").arg(ecFaxCancelled)}));
    EXPECT_FALSE(QFileInfo::exists(receive.FaxFile));
    EXPECT_EQ(accepted, 0) << "no fax machine showed itself";
}

struct WaitingEnd {
    const char *name;
    std::function<void(TApdReceiveFax &)> end;
    int error;
};

TEST_F(FaxComponentsTest, WaitingForACallerEndsByCancelOrByTheLinesClosing)
{
    const WaitingEnd cases[] = {
        {"cancel", [](TApdReceiveFax &r) { r.CancelFax(); }, ecFaxCancelled},
        {"line closed", [this](TApdReceiveFax &) { device->CancelCall(); }, ecFaxHungUp},
    };
    for (const WaitingEnd &c : cases) {
        SCOPED_TRACE(c.name);
        openPassthrough();
        TApdReceiveFax receive(owner.get());
        receive.ComPort = port.get();
        EventLog log;
        log.attach(receive);
        receive.StartReceive();
        c.end(receive);
        // (The line device's close waits for the drop's reply, so there the end may come
        // inside that wait; a cancel never ends the call from inside itself.)
        if (c.error == ecFaxCancelled) {
            EXPECT_TRUE(log.events.isEmpty()) << "the end comes from the event loop";
        }
        ASSERT_TRUE(waitFor([&] { return log.finished(); }));
        EXPECT_EQ(log.events, (QStringList{QStringLiteral("log 7"), QStringLiteral("error %1").arg(c.error),
                                           QStringLiteral("finish %1").arg(c.error)}));
        EXPECT_FALSE(receive.InProgress());
        device->CancelCall();
        ASSERT_TRUE(waitFor([&] { return device->CallState() == 0; }));
    }
}

} // namespace
} // namespace tollvane::fax
