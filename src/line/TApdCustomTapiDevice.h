#pragma once

// The line device: one modem line through the telephony service. It opens the line,
// answers incoming calls after AnswerOnRing rings, places calls with timed redials,
// hangs up, follows the call through the service's call-state messages, reports status,
// touch-tone digits and caller ID, and hands the serial port to the fax engine when a
// call becomes a data call. Device discovery and the choice of line live here too
// (Discovery.cpp).
//
// Everything runs on the GUI thread. Service messages, the posted DeviceNotify
// notifications (a QEvent of type 32437 sent to the device's hidden message window),
// and the retry timer all arrive through the event loop; an exception escaping any of
// them (including from an event handler) goes to tollvane::guarded's error report and
// the device keeps running.
//
// Events are plain assignable handlers: assign to attach, assign {} to detach.
//
// For the voice-capable device derived from this class (TApdTapiDevice, voice I/O and
// call-progress analysis):
//  - `WaveState` and `InterruptPlayback` are public fields of this class; voice I/O sets
//    WaveState, the line logic reads it (DispatchDigit, CancelCall).
//  - Hooks, default no-ops:
//      WaveStopPlayback()   - DispatchDigit with InterruptPlayback true (before
//                             OnTapiDTMF fires); CancelCall while WaveState is Playing.
//      WaveStopRecording()  - CancelCall while WaveState is Recording.
//      DeviceWindowEvent(e) - every user event (QEvent::User..MaxUser) posted to
//                             MessageWindow() that is not a DeviceNotify, run through
//                             the error guard; return true when handled. Post wave
//                             notifications there (QCoreApplication::postEvent).
//  - Access: Service(), AppHandle(), CurrentLine(), CurrentCall(), DeviceIndex(),
//    ApiVersion(), ExtensionId(), SelectedDevCaps() (the capabilities of the resolved
//    line), CallInfoRecord(), IsOutgoing(), IsConnected(), IsLineActive(),
//    MessageWindow(), and the public CallState(), SetLineOpen(), ResolveDevice(),
//    CancelCall().
//
// OnTapiFail and the main window's habit of detaching it around CancelCall: the event
// is posted and fires later, so the device decides at posting time. A failure posted
// while no OnTapiFail handler is assigned never fires, even if a handler is assigned
// again before the notification is handled.
#include "line/Component.h"
#include "line/TapiTypes.h"
#include "line/service/LineTypes.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QEvent;
class QObject;
class QTimer;

namespace tollvane::line {

class TelephonyService;
class TApdComPort;
class TApdTapiLog;
class TApdAbstractTapiStatus;

class TApdCustomTapiDevice : public TApdComponent {
public:
    // `service` null: the process's TelephonyService::instance().
    explicit TApdCustomTapiDevice(TComponentOwner *owner = nullptr, TelephonyService *service = nullptr);
    ~TApdCustomTapiDevice() override;

    // ---- published properties
    const QString &SelectedDevice() const { return m_selectedDevice; }
    void SetSelectedDevice(const QString &name);
    TApdComPort *ComPort() const { return m_comPort; }
    void SetComPort(TApdComPort *port);
    TApdAbstractTapiStatus *StatusDisplay() const { return m_statusDisplay; }
    void SetStatusDisplay(TApdAbstractTapiStatus *display);
    TApdTapiLog *TapiLog() const { return m_tapiLog; }
    void SetTapiLog(TApdTapiLog *log);
    std::uint8_t AnswerOnRing = 2;
    std::uint16_t RetryWait = 60; // seconds between dialing attempts
    std::uint16_t MaxAttempts = 3;
    bool ShowTapiDevices = true;
    bool ShowPorts = true;
    bool EnableVoice() const { return m_enableVoice; }
    void SetEnableVoice(bool value);
    bool FilterUnsupportedDevices() const { return m_filterUnsupported; }
    void SetFilterUnsupportedDevices(bool value);

    // ---- events
    TTapiStatusEvent OnTapiStatus;
    TTapiLogEvent OnTapiLog;
    TNotifyEvent OnTapiPortOpen;
    TNotifyEvent OnTapiPortClose;
    TNotifyEvent OnTapiConnect;
    TNotifyEvent OnTapiFail;
    TTapiDTMFEvent OnTapiDTMF;
    TTapiCallerIDEvent OnTapiCallerID;

    // ---- unpublished fields
    bool Cancelled = false;
    bool WaitingForCall = false;
    bool InterruptPlayback = true;
    TWaveState WaveState = wsIdle;

    // ---- operations
    void Dial(const QString &Number);
    void AutoAnswer();
    void OpenPassthrough();
    bool CancelCall();
    // 0 idle ... 15 other; 0 with no call and when the service cannot report the
    // call's status (the call is gone).
    int CallState();
    void SwitchToDataMode();
    QString TranslateAddress(const QString &CanonicalNumber);

    // The number stored by Dial (the call log writes it with code 3).
    const QString &Number() const { return m_number; }
    // Caller number and name of the current call's information record.
    QString CallerID() const;
    QString CallerIDName() const;

    // ---- device discovery and selection
    void InitializeLineApp();
    void ShutdownLineApp();
    void EnumerateDevices();
    int FindDeviceIndex(const QString &Name);
    int ResolveDevice();
    void CheckVoiceSupport();
    // The names that passed the filter, in device order.
    const QStringList &DeviceList() const { return m_deviceList; }
    int NumLineDevices() const { return static_cast<int>(m_numDevices); }
    int ListedDeviceCount() const { return m_listedCount; }

    // Opens (or closes) the line for a call; see AutoAnswer / PlaceCall.
    void SetLineOpen(bool Open);
    bool LineOpen() const { return m_lineOpen; }

    // ---- for derived devices and tests
    TelephonyService &Service() const { return *m_service; }
    LineAppHandle AppHandle() const { return m_app; }
    LineHandle CurrentLine() const { return m_line; }
    CallHandle CurrentCall() const { return m_call; }
    int DeviceIndex() const { return m_deviceIndex; }
    std::uint32_t ApiVersion() const { return m_version; }
    std::uint32_t ExtensionId() const { return m_extensionId; }
    const std::optional<CallInfo> &CallInfoRecord() const { return m_callInfo; }
    bool IsOutgoing() const { return m_outgoing; }
    bool IsConnected() const { return m_connected; }
    bool IsLineActive() const { return m_lineActive; }
    // A call is being dropped: the device lets events run while the network confirms.
    bool IsClosing() const { return m_closing; }
    int AttemptCount() const { return m_attempt; }
    bool RetryPending() const { return m_retryPending; }
    QObject *MessageWindow() const;
    // Resolves the selected line and reads its capabilities (errors raise).
    LineDevCaps SelectedDevCaps();

    // The REINIT wait of InitializeLineApp (5000 ms); tests shorten it.
    static std::uint32_t ReinitWaitMs;

protected:
    // ---- the service's line messages, in slot order (handle and three parameters)
    virtual void LineCallInfo(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineCallState(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineClose(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineCreate(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineDevState(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineGenerate(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineMonitorDigits(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                   std::uint32_t P3);
    virtual void LineMonitorMedia(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineMonitorTone(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineReply(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);
    virtual void LineRequest(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2, std::uint32_t P3);

    // ---- hooks for voice I/O (see the top of this file)
    virtual void WaveStopPlayback() {}
    virtual void WaveStopRecording() {}
    virtual bool DeviceWindowEvent(QEvent *event);

    // ---- the call machinery
    void CheckPort();
    void PlaceCall(std::uint32_t Bearer);
    void CloseCall(bool NoRetry);
    // Results: the reply's result, 1 (another wait under way / line no longer active),
    // 2 (30 s passed), or RequestId itself when it is 0 or negative.
    std::int32_t WaitForReply(std::int32_t RequestId);
    // 0 reached, 1 another wait under way / line no longer active, 2 timed out.
    int WaitForCallState(std::uint32_t State);
    void ReportStatus(bool First, bool Last, int Device, int Message, int Param1, int Param2, int Param3);
    void ReportLog(TTapiLogCode Code);
    void DispatchDigit(char Digit);
    void RefreshCallInfo(std::uint32_t Call);
    void OpenPortOnCall();
    bool ClosePortOnCall();
    void PostDeviceNotify(int code, std::uint32_t param = 0);
    void Notification(TApdComponent *component, TOperation operation) override;

private:
    class MessageWindowObject;
    friend class MessageWindowObject;

    void HandleLineMessage(const LineMessage &message);
    void HandleDeviceNotify(int code, std::uint32_t param, bool failHandlerAssigned);
    void RetryTick();
    void StartRetryTimer();
    void StopRetryTimer();
    void LinkFreeComponents();
    void AdoptPort(TApdComPort *port);
    // Negotiates the API version for `device` with the main application (false on failure).
    bool NegotiateVersion(std::uint32_t device);
    void SetLineOpenHourglass(bool Open);

    TelephonyService *m_service;
    std::unique_ptr<MessageWindowObject> m_window;
    QTimer *m_retryTimer = nullptr;

    // properties
    QString m_selectedDevice;
    TApdComPort *m_comPort = nullptr;
    TApdAbstractTapiStatus *m_statusDisplay = nullptr;
    TApdTapiLog *m_tapiLog = nullptr;
    bool m_enableVoice = false;
    bool m_filterUnsupported = true;

    // handles and devices
    LineAppHandle m_app = 0;
    LineHandle m_line = 0;
    CallHandle m_call = 0;
    int m_deviceIndex = -1;
    QStringList m_deviceList;
    std::uint32_t m_numDevices = 0;
    int m_listedCount = 0;
    std::uint32_t m_version = 0;
    std::uint32_t m_extensionId = 0;
    std::optional<CallInfo> m_callInfo;

    // the call
    QString m_number;
    std::uint16_t m_attempt = 0;
    int m_retryCountdown = 0;
    std::int32_t m_awaitedRequest = 0;
    std::int32_t m_replyResult = 0;
    bool m_replyReceived = false;
    std::uint32_t m_lastCallState = 0;
    bool m_stateChanged = false;

    // flags
    bool m_lineOpen = false;
    bool m_lineActive = false;
    bool m_openedOnce = false;
    bool m_connected = false;
    bool m_outgoing = false;
    bool m_retryPending = false;
    bool m_failureReported = false;
    bool m_quiet = false;
    bool m_closing = false;
    bool m_initializing = false;
    bool m_shuttingDown = false;
    bool m_waitingReply = false;
    bool m_waitingState = false;
    bool m_destroying = false;
};

} // namespace tollvane::line
