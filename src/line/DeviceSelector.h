#pragma once

#include <QString>

#include <memory>

// How the line device asks the user which line to use. The device library links no
// widgets: the GUI installs a selector at start (tollvane_line_ui's
// installDeviceSelectionDialog()). Without one, every request counts as cancelled.
namespace tollvane::line {

class TelephonyService;

enum class TDeviceType { dtTapiDevice, dtPort };

struct DeviceSelectionRequest {
    // The service whose lines are listed (through a separate line application).
    TelephonyService *service = nullptr;
    bool showTapiDevices = true;
    bool showPorts = true;
    // In: the current choice. Out (when accepted): the chosen entry's text, its type
    // and, for a port, its number.
    QString deviceName;
    TDeviceType deviceType = TDeviceType::dtTapiDevice;
    int comNumber = 0;
};

class DeviceSelector {
public:
    virtual ~DeviceSelector() = default;
    // Shows the choice modally; true when the user accepted one.
    virtual bool selectDevice(DeviceSelectionRequest &request) = 0;
};

// Replaces the process's selector (null removes it); returns the previous one.
std::shared_ptr<DeviceSelector> installDeviceSelector(std::shared_ptr<DeviceSelector> selector);
std::shared_ptr<DeviceSelector> deviceSelector();

} // namespace tollvane::line
