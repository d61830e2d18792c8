#pragma once

#include <QEvent>
#include <QString>

#include <cstdint>
#include <functional>

// Types shared by the line device, its call log and status display, and the windows
// that assign the device's events.
namespace tollvane::line {

class TApdCustomTapiDevice;

// The call-log codes, with the numbers the call log and OnTapiLog handlers see.
enum TTapiLogCode : int {
    ltapiNone = 0,
    ltapiCallStart = 1,
    ltapiCallFinish = 2,
    ltapiDial = 3,
    ltapiAccept = 4,
    ltapiAnswer = 5,
    ltapiConnect = 6,
    ltapiCancel = 7,
    ltapiDrop = 8,
    ltapiBusy = 9,
    ltapiDialFail = 10,
    ltapiReceivedDigit = 11,
};

// The device's wave activity (voice I/O sets it; the line logic reads it).
enum TWaveState : std::uint8_t {
    wsIdle = 0,
    wsPlaying = 1,
    wsRecording = 2,
    wsRecordingReady = 3,
};

// Events; the first argument is the device that fires them.
using TNotifyEvent = std::function<void(TApdCustomTapiDevice *CP)>;
using TTapiStatusEvent = std::function<void(TApdCustomTapiDevice *CP, bool First, bool Last, int Device,
                                            int Message, int Param1, int Param2, int Param3)>;
using TTapiLogEvent = std::function<void(TApdCustomTapiDevice *CP, TTapiLogCode Log)>;
using TTapiDTMFEvent = std::function<void(TApdCustomTapiDevice *CP, char Digit, int ErrorCode)>;
using TTapiCallerIDEvent =
    std::function<void(TApdCustomTapiDevice *CP, const QString &ID, const QString &IDName)>;

// The device's private notification, posted to its own message window.
constexpr int kDeviceNotifyMessage = 32437; // 7EB5 hex
constexpr QEvent::Type kDeviceNotifyEvent = static_cast<QEvent::Type>(kDeviceNotifyMessage);

enum TDeviceNotifyCode : int {
    dnConnect = 0,   // OnTapiConnect
    dnPortOpen = 1,  // OnTapiPortOpen
    dnPortClose = 2, // OnTapiPortClose
    dnFail = 3,      // OnTapiFail
    dnNewDevice = 4, // a new line device; the parameter is its index
};

// Status report message numbers the device uses besides the line message kinds.
constexpr int kStatusRetryWait = 32; // one report per second while a redial waits (Param1 8)

} // namespace tollvane::line
