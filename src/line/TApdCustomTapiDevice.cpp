#include "line/TApdCustomTapiDevice.h"

#include "line/DeviceRegistry.h"
#include "line/TApdAbstractTapiStatus.h"
#include "line/TApdTapiLog.h"
#include "line/port/TApdComPort.h"
#include "line/service/TelephonyService.h"
#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tollvane::line {

namespace {
// DeviceNotify as a posted event: the code, its parameter and whether an OnTapiFail
// handler was assigned when a failure was posted.
class DeviceNotifyEvent : public QEvent {
public:
    DeviceNotifyEvent(int code, std::uint32_t param, bool failHandlerAssigned)
        : QEvent(kDeviceNotifyEvent), code(code), param(param), failHandlerAssigned(failHandlerAssigned)
    {
    }
    int code;
    std::uint32_t param;
    bool failHandlerAssigned;
};
} // namespace

// The hidden message window: receives the posted notifications (and voice I/O's wave
// messages) and hands them to the device through the error guard.
class TApdCustomTapiDevice::MessageWindowObject : public QObject {
public:
    explicit MessageWindowObject(TApdCustomTapiDevice *device) : m_device(device) {}

    bool event(QEvent *e) override
    {
        if (e->type() == kDeviceNotifyEvent) {
            auto *n = static_cast<DeviceNotifyEvent *>(e);
            guarded([&] { m_device->HandleDeviceNotify(n->code, n->param, n->failHandlerAssigned); });
            return true;
        }
        if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
            bool handled = false;
            guarded([&] { handled = m_device->DeviceWindowEvent(e); });
            if (handled)
                return true;
        }
        return QObject::event(e);
    }

private:
    TApdCustomTapiDevice *m_device;
};

std::uint32_t TApdCustomTapiDevice::ReinitWaitMs = 5000;

TApdCustomTapiDevice::TApdCustomTapiDevice(TComponentOwner *owner, TelephonyService *service)
    : TApdComponent(owner), m_service(service ? service : &TelephonyService::instance()),
      m_window(std::make_unique<MessageWindowObject>(this))
{
    m_retryTimer = new QTimer(m_window.get());
    m_retryTimer->setInterval(1000);
    QObject::connect(m_retryTimer, &QTimer::timeout, m_window.get(),
                     [this] { guarded([this] { RetryTick(); }); });
    deviceRegistry().push_back(this);
    InsertIntoOwner();
    LinkFreeComponents();
    InitializeLineApp();
    EnumerateDevices();
}

TApdCustomTapiDevice::~TApdCustomTapiDevice()
{
    // The owning window is being torn down around us: no events from here on.
    m_destroying = true;
    OnTapiStatus = {};
    OnTapiLog = {};
    OnTapiPortOpen = {};
    OnTapiPortClose = {};
    OnTapiConnect = {};
    OnTapiFail = {};
    OnTapiDTMF = {};
    OnTapiCallerID = {};
    RemoveFromOwner();
    // Without an application handle the line cannot be open: do not register with the
    // service only to close it again.
    if (m_app != 0)
        guarded([this] { SetLineOpen(false); });
    guarded([this] { ShutdownLineApp(); });
    auto &registry = deviceRegistry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    if (m_statusDisplay)
        m_statusDisplay->m_device = nullptr;
    if (m_tapiLog)
        m_tapiLog->m_device = nullptr;
    m_callInfo.reset();
    m_window.reset(); // pending notifications go with it
}

QObject *TApdCustomTapiDevice::MessageWindow() const
{
    return m_window.get();
}

// ---------------------------------------------------------------- linked components

void TApdCustomTapiDevice::SetComPort(TApdComPort *port)
{
    m_comPort = port;
}

void TApdCustomTapiDevice::SetStatusDisplay(TApdAbstractTapiStatus *display)
{
    if (display == m_statusDisplay)
        return;
    if (m_statusDisplay)
        m_statusDisplay->m_device = nullptr;
    if (display && display->m_device && display->m_device != this)
        display->m_device->m_statusDisplay = nullptr;
    m_statusDisplay = display;
    if (display)
        display->m_device = this;
}

void TApdCustomTapiDevice::SetTapiLog(TApdTapiLog *log)
{
    if (log == m_tapiLog)
        return;
    if (m_tapiLog)
        m_tapiLog->m_device = nullptr;
    if (log && log->m_device && log->m_device != this)
        log->m_device->m_tapiLog = nullptr;
    m_tapiLog = log;
    if (log)
        log->m_device = this;
}

void TApdCustomTapiDevice::AdoptPort(TApdComPort *port)
{
    m_comPort = port;
    // The device decides when the port opens: on a call, with the call's handle.
    if (port->TapiMode == tmAuto)
        port->TapiMode = tmOn;
    port->AutoOpen = false;
    port->SetOpen(false);
}

void TApdCustomTapiDevice::LinkFreeComponents()
{
    const TComponentOwner *owner = Owner();
    if (!owner)
        return;
    if (!m_comPort)
        if (auto *port = owner->FindFirst<TApdComPort>([](TApdComPort *) { return true; }))
            AdoptPort(port);
    if (!m_statusDisplay)
        if (auto *display = owner->FindFirst<TApdAbstractTapiStatus>(
                [](TApdAbstractTapiStatus *d) { return d->TapiDevice() == nullptr; }))
            SetStatusDisplay(display);
    if (!m_tapiLog)
        if (auto *log =
                owner->FindFirst<TApdTapiLog>([](TApdTapiLog *l) { return l->TapiDevice() == nullptr; }))
            SetTapiLog(log);
}

void TApdCustomTapiDevice::Notification(TApdComponent *component, TOperation operation)
{
    if (operation == TOperation::opRemove) {
        if (component == m_comPort)
            m_comPort = nullptr;
        if (component == m_statusDisplay)
            m_statusDisplay = nullptr;
        if (component == m_tapiLog)
            m_tapiLog = nullptr;
        return;
    }
    if (auto *port = dynamic_cast<TApdComPort *>(component); port && !m_comPort)
        AdoptPort(port);
    else if (auto *display = dynamic_cast<TApdAbstractTapiStatus *>(component);
             display && !m_statusDisplay && !display->TapiDevice())
        SetStatusDisplay(display);
    else if (auto *log = dynamic_cast<TApdTapiLog *>(component); log && !m_tapiLog && !log->TapiDevice())
        SetTapiLog(log);
}

// ---------------------------------------------------------------- notifications

void TApdCustomTapiDevice::PostDeviceNotify(int code, std::uint32_t param)
{
    if (m_destroying)
        return; // the message window goes with the device
    QCoreApplication::postEvent(m_window.get(), new DeviceNotifyEvent(code, param, bool(OnTapiFail)));
}

void TApdCustomTapiDevice::HandleDeviceNotify(int code, std::uint32_t param, bool failHandlerAssigned)
{
    switch (code) {
    case dnConnect:
        if (OnTapiConnect)
            OnTapiConnect(this);
        break;
    case dnPortOpen:
        if (OnTapiPortOpen)
            OnTapiPortOpen(this);
        break;
    case dnPortClose:
        if (OnTapiPortClose)
            OnTapiPortClose(this);
        break;
    case dnFail:
        if (m_failureReported)
            break;
        m_failureReported = true;
        if (!m_lineOpen)
            WaitingForCall = false;
        if (failHandlerAssigned && OnTapiFail)
            OnTapiFail(this);
        break;
    case dnNewDevice:
        LineCreate(0, param, 0, 0);
        break;
    default:
        break;
    }
}

bool TApdCustomTapiDevice::DeviceWindowEvent(QEvent *)
{
    return false;
}

// ---------------------------------------------------------------- reports

void TApdCustomTapiDevice::ReportStatus(bool First, bool Last, int Device, int Message, int Param1,
                                        int Param2, int Param3)
{
    if (m_quiet)
        return;
    if (m_statusDisplay)
        m_statusDisplay->UpdateDisplay(First, Last, Device, Message, Param1, Param2, Param3);
    if (OnTapiStatus && !(Message == 0 && Param1 == 0 && Param2 == 0 && Param3 == 0))
        OnTapiStatus(this, First, Last, Device, Message, Param1, Param2, Param3);
}

void TApdCustomTapiDevice::ReportLog(TTapiLogCode Code)
{
    if (m_tapiLog)
        m_tapiLog->UpdateLog(Code);
    if (OnTapiLog)
        OnTapiLog(this, Code);
}

// ---------------------------------------------------------------- caller information

namespace {
QString callerFlagText(std::uint32_t flags)
{
    if (flags & CallerIdFlag::Blocked)
        return QStringLiteral("Caller ID Blocked");
    if (flags & CallerIdFlag::OutOfArea)
        return QStringLiteral("Out of Area Call");
    if (flags & CallerIdFlag::Unknown)
        return QStringLiteral("Unknown");
    if (flags & CallerIdFlag::Unavail)
        return QStringLiteral("Unavailable");
    return {};
}
} // namespace

QString TApdCustomTapiDevice::CallerID() const
{
    if (!m_callInfo)
        return {};
    if (!(m_callInfo->callerIdFlags & CallerIdFlag::Address)) {
        const QString text = callerFlagText(m_callInfo->callerIdFlags);
        if (!text.isEmpty())
            return text;
    }
    return m_callInfo->callerIdNumber;
}

QString TApdCustomTapiDevice::CallerIDName() const
{
    if (!m_callInfo)
        return {};
    const QString text = callerFlagText(m_callInfo->callerIdFlags);
    if (!text.isEmpty())
        return text;
    return m_callInfo->callerIdName;
}

void TApdCustomTapiDevice::RefreshCallInfo(std::uint32_t Call)
{
    m_callInfo.reset();
    CallInfo info;
    if (m_service->getCallInfo(Call, &info) >= 0)
        m_callInfo = info;
}

} // namespace tollvane::line
