// Registering with the telephony service, the list of usable lines, and the choice of
// the line to use (asking the user when the stored name is not found).
#include "line/DeviceSelector.h"
#include "line/LineAppStore.h"
#include "line/TApdCustomTapiDevice.h"
#include "line/service/TelephonyService.h"
#include "platform/ApdException.h"
#include "platform/ErrorReport.h"
#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace tollvane::line {

namespace {
// The application name the service is given: the program's path without its extension.
QString applicationName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.path() + QLatin1Char('/') + program.completeBaseName();
}

[[noreturn]] void raiseVoiceNotSupported()
{
    throw ETapiVoiceNotSupported(apd::ecTapiVoiceNotSupported,
                                 apd::errorMessage(apd::ecTapiVoiceNotSupported));
}

[[noreturn]] void raiseNoSelect()
{
    throw ETapiNoSelect(apd::ecTapiNoSelect, apd::errorMessage(apd::ecTapiNoSelect));
}

bool givesUp(LineResult result)
{
    switch (result) {
    case ServiceError::ReinitFailed:
        return false;
    default:
        // Line mapper failed, no device, no driver, no memory, not owner, operation
        // failed, and every other error: no application handle this time.
        return true;
    }
}
} // namespace

void TApdCustomTapiDevice::InitializeLineApp()
{
    if (m_app != 0 || m_initializing)
        return;
    m_initializing = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_initializing};

    // Values of earlier runs (and of other running instances) go. The record is
    // bookkeeping only: a store that cannot be written must not keep the line closed.
    LineAppStore &store = lineAppStore();
    try {
        for (const QString &name : store.valueNames())
            store.deleteValue(name);
    } catch (const std::exception &) {
    }

    QPointer<QObject> alive = MessageWindow();
    LineCallback callback = [this, alive](const LineMessage &message) {
        if (!alive)
            return;
        guarded([&] { HandleLineMessage(message); });
    };

    bool waited = false;
    for (;;) {
        LineAppHandle app = 0;
        std::uint32_t devices = 0;
        const LineResult result = m_service->initialize(callback, applicationName(), &app, &devices);
        if (result >= 0 && app != 0) {
            m_numDevices = devices;
            if (m_listedCount == 0)
                m_listedCount = static_cast<int>(devices);
            m_app = app;
            try {
                store.writeValue(lineAppValueName(QCoreApplication::applicationPid()), QString::number(app));
            } catch (const std::exception &) {
            }
            m_line = 0;
            m_call = 0;
            return;
        }
        if (result >= 0 || givesUp(result) || waited)
            return; // not reported: the next service call fails with its own error
        // The service is re-initializing: give it one chance.
        waited = true;
        Delay(ReinitWaitMs);
    }
}

void TApdCustomTapiDevice::ShutdownLineApp()
{
    if (m_app == 0 || m_shuttingDown)
        return;
    m_shuttingDown = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_shuttingDown};

    CloseCall(true);
    const LineResult result = m_service->shutdown(m_app);
    // The handle is forgotten even when the service refuses: keeping a dead handle
    // would make every later operation fail instead of initializing again.
    try {
        lineAppStore().deleteValue(lineAppValueName(QCoreApplication::applicationPid()));
    } catch (const std::exception &) {
    }
    m_app = 0;
    if (result < 0)
        apd::raiseServiceError(result);
}

void TApdCustomTapiDevice::EnumerateDevices()
{
    m_deviceList.clear();
    for (std::uint32_t device = 0; device < m_numDevices; ++device) {
        std::uint32_t version = 0, ext = 0;
        if (m_service->negotiateApiVersion(m_app, device, kApiVersion, kApiVersion, &version, &ext) >= 0) {
            LineDevCaps caps;
            if (m_service->getDevCaps(m_app, device, version, ext, &caps) < 0)
                break;
            bool keep = true;
            if (m_filterUnsupported) {
                if (!(caps.mediaModes & MediaMode::DataModem))
                    keep = false;
                if (!(caps.lineFeatures & LineFeature::MakeCall))
                    keep = false;
            }
            if (keep)
                m_deviceList << caps.lineName;
        }
        m_listedCount = static_cast<int>(m_deviceList.size());
    }
}

int TApdCustomTapiDevice::FindDeviceIndex(const QString &Name)
{
    if (Name.isEmpty())
        return -1;
    for (std::uint32_t device = 0; device < m_numDevices; ++device) {
        std::uint32_t version = 0, ext = 0;
        if (m_service->negotiateApiVersion(m_app, device, kApiVersion, kApiVersion, &version, &ext) < 0)
            continue;
        LineDevCaps caps;
        const LineResult result = m_service->getDevCaps(m_app, device, version, ext, &caps);
        if (result < 0)
            apd::raiseServiceError(result);
        if (caps.lineName == Name) { // exact: letter case counts
            m_version = version;
            m_extensionId = ext;
            return static_cast<int>(device);
        }
    }
    return -1;
}

int TApdCustomTapiDevice::ResolveDevice()
{
    InitializeLineApp();
    const int found = FindDeviceIndex(m_selectedDevice);
    if (found >= 0)
        return found;
    if (m_listedCount == 1 && m_selectedDevice.isEmpty() && !m_deviceList.isEmpty()) {
        const QString only = m_deviceList.first();
        SetSelectedDevice(only);
        // The one listed line need not be device 0 when the filter left others out.
        const int index = FindDeviceIndex(only);
        return index >= 0 ? index : 0;
    }
    if (!ShowPorts && !ShowTapiDevices)
        raiseNoSelect();
    DeviceSelectionRequest request;
    request.service = m_service;
    request.showTapiDevices = true;
    request.showPorts = false;
    request.deviceName = m_selectedDevice;
    const std::shared_ptr<DeviceSelector> selector = deviceSelector();
    if (!selector || !selector->selectDevice(request))
        raiseNoSelect();
    m_selectedDevice = request.deviceName;
    return FindDeviceIndex(m_selectedDevice);
}

void TApdCustomTapiDevice::CheckVoiceSupport()
{
    LineAppHandle app = 0;
    auto shutdownSeparate = [&] {
        if (app != 0)
            m_service->shutdown(app);
        app = 0;
    };
    try {
        std::uint32_t devices = 0;
        if (m_service->initialize([](const LineMessage &) {}, QString(), &app, &devices) < 0 || app == 0)
            raiseVoiceNotSupported();
        const int device = ResolveDevice();
        if (device < 0)
            raiseVoiceNotSupported();
        std::uint32_t version = 0, ext = 0;
        if (m_service->negotiateApiVersion(app, static_cast<std::uint32_t>(device), kApiVersion, kApiVersion,
                                           &version, &ext) < 0) {
            shutdownSeparate();
            return; // EnableVoice keeps what was stored
        }
        LineDevCaps caps;
        if (m_service->getDevCaps(app, static_cast<std::uint32_t>(device), version, ext, &caps) < 0)
            raiseVoiceNotSupported();
        if (!(caps.mediaModes & MediaMode::AutomatedVoice))
            raiseVoiceNotSupported();
        m_enableVoice = true;
    } catch (...) {
        shutdownSeparate();
        m_enableVoice = false;
        raiseVoiceNotSupported();
    }
    shutdownSeparate();
}

void TApdCustomTapiDevice::SetEnableVoice(bool value)
{
    m_enableVoice = value;
    if (value && !m_selectedDevice.isEmpty())
        CheckVoiceSupport();
}

void TApdCustomTapiDevice::SetSelectedDevice(const QString &name)
{
    m_selectedDevice = name;
    if (m_enableVoice)
        CheckVoiceSupport();
}

void TApdCustomTapiDevice::SetFilterUnsupportedDevices(bool value)
{
    if (value == m_filterUnsupported)
        return;
    m_filterUnsupported = value;
    EnumerateDevices();
}

LineDevCaps TApdCustomTapiDevice::SelectedDevCaps()
{
    InitializeLineApp();
    const int device = ResolveDevice();
    if (device < 0 || !NegotiateVersion(static_cast<std::uint32_t>(device)))
        apd::raiseServiceError(ServiceError::BadDeviceId);
    LineDevCaps caps;
    const LineResult result =
        m_service->getDevCaps(m_app, static_cast<std::uint32_t>(device), m_version, m_extensionId, &caps);
    if (result < 0)
        apd::raiseServiceError(result);
    return caps;
}

} // namespace tollvane::line
