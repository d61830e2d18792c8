// Opening the line, placing, redialing, answering and closing calls, and the waits
// for the service's replies and call states.
#include "line/TApdAbstractTapiStatus.h"
#include "line/TApdCustomTapiDevice.h"
#include "line/port/TApdComPort.h"
#include "line/service/TelephonyService.h"
#include "platform/ApdException.h"
#include "platform/MessagePump.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace tollvane::line {

namespace {
constexpr std::uint32_t kWaitLimitMs = 30000;

[[noreturn]] void raise(int code)
{
    const QString text = apd::errorMessage(code);
    switch (code) {
    case apd::ecPortNotAssigned:
        throw EPortNotAssigned(code, text);
    case apd::ecTapiBusy:
        throw ETapiBusy(code, text);
    case apd::ecTapiNotSet:
        throw ETapiNotSet(code, text);
    case apd::ecTapiCallUnavail:
        throw ETapiCallUnavail(code, text);
    case apd::ecTapiTranslateFail:
        throw ETapiTranslateFail(code, text);
    default:
        throw ETapiException(code, text);
    }
}

void check(LineResult result)
{
    if (result < 0)
        apd::raiseServiceError(result);
}

// Resets a flag when a scope is left, also by an exception.
class FlagGuard {
public:
    explicit FlagGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};

// The hourglass while the line opens, where there is a screen to show it on.
class HourglassCursor {
public:
    HourglassCursor() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~HourglassCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    HourglassCursor(const HourglassCursor &) = delete;
    HourglassCursor &operator=(const HourglassCursor &) = delete;

private:
    bool m_shown;
};
} // namespace

void TApdCustomTapiDevice::CheckPort()
{
    if (!m_comPort)
        raise(apd::ecPortNotAssigned);
    if (m_comPort->TapiMode == tmAuto)
        m_comPort->TapiMode = tmOn;
    if (m_comPort->TapiMode == tmOff)
        raise(apd::ecTapiNotSet);
    if (CallState() != 0)
        raise(apd::ecTapiBusy);
}

bool TApdCustomTapiDevice::NegotiateVersion(std::uint32_t device)
{
    std::uint32_t version = 0, ext = 0;
    if (m_service->negotiateApiVersion(m_app, device, kApiVersion, kApiVersion, &version, &ext) < 0)
        return false;
    m_version = version;
    m_extensionId = ext;
    return true;
}

void TApdCustomTapiDevice::SetLineOpen(bool Open)
{
    InitializeLineApp();
    if (Open)
        m_deviceIndex = ResolveDevice();
    if (Open == m_lineOpen)
        return;
    if (!Open) {
        CloseCall(false);
        return;
    }
    m_failureReported = false;
    NegotiateVersion(static_cast<std::uint32_t>(m_deviceIndex));
    LineHandle line = 0;
    check(m_service->open(m_app, static_cast<std::uint32_t>(m_deviceIndex), &line, m_version, m_extensionId,
                          reinterpret_cast<std::uintptr_t>(this),
                          m_outgoing ? Privilege::None : Privilege::Owner,
                          m_enableVoice ? MediaMode::AutomatedVoice : MediaMode::DataModem));
    m_line = line;
    m_lineActive = true;
    m_openedOnce = true;
    check(m_service->setStatusMessages(m_line, LineDevStateBit::All, kAllAddressStates));
    m_lineOpen = true;
    if (m_attempt == 1 || !m_outgoing)
        ReportLog(ltapiCallStart);
}

void TApdCustomTapiDevice::SetLineOpenHourglass(bool Open)
{
    HourglassCursor hourglass;
    SetLineOpen(Open);
}

void TApdCustomTapiDevice::PlaceCall(std::uint32_t Bearer)
{
    if (m_lineActive)
        return;
    InitializeLineApp();
    Cancelled = false;
    m_outgoing = true;
    SetLineOpen(true);

    CallParams params;
    params.bearerMode = Bearer;
    params.mediaMode = m_enableVoice ? MediaMode::AutomatedVoice : MediaMode::DataModem;
    params.flags = CallParamFlag::Idle;
    params.addressMode = AddressMode::AddressId;
    params.addressId = 0;

    m_failureReported = false;
    ReportLog(ltapiDial);
    CallHandle call = 0;
    const LineResult request = m_service->makeCall(m_line, &call, m_number, 0, &params);
    if (request > 0)
        m_call = call;
    if (WaitForReply(request) >= 0)
        return;
    ReportLog(ltapiDialFail);
    m_retryPending = false;
    CloseCall(true);
    WaitingForCall = false;
    if (!OnTapiFail)
        raise(apd::ecTapiCallUnavail);
    PostDeviceNotify(dnFail);
}

void TApdCustomTapiDevice::StartRetryTimer()
{
    m_retryCountdown = RetryWait;
    m_retryTimer->start();
}

void TApdCustomTapiDevice::StopRetryTimer()
{
    m_retryTimer->stop();
}

void TApdCustomTapiDevice::RetryTick()
{
    --m_retryCountdown;
    if (CallState() != 0) {
        StopRetryTimer();
    } else if (m_retryCountdown <= 0) {
        StopRetryTimer();
        ++m_attempt;
        PlaceCall(BearerMode::Voice);
    } else if (m_retryPending) {
        ReportStatus(false, false, 0, kStatusRetryWait, 8, 0, 0);
    } else {
        StopRetryTimer();
    }
}

void TApdCustomTapiDevice::CloseCall(bool NoRetry)
{
    if (m_closing)
        return;
    const bool wasConnected = m_connected;
    const bool wasActive = m_lineActive;

    // Steps 3 to 5 run however the teardown ends, also when it fails part-way.
    auto finish = [&] {
        if (NoRetry)
            m_retryPending = false;
        bool over = true;
        if (m_retryPending) {
            if (m_attempt < MaxAttempts) {
                StartRetryTimer();
                over = false;
            } else {
                m_retryPending = false;
            }
        }
        auto clearUp = [&] {
            m_closing = false;
            m_lineActive = false;
            if (!wasActive) {
                m_call = 0;
                m_line = 0;
                m_lineOpen = false;
                m_connected = false;
                m_failureReported = false;
            }
        };
        try {
            if (over && !m_quiet && (wasActive || m_openedOnce)) {
                ReportStatus(false, true, 0, 0, 0, 0, 0);
                ReportLog(ltapiCallFinish);
                if (!wasConnected) {
                    ReportLog(ltapiDialFail);
                    PostDeviceNotify(dnFail);
                }
            }
        } catch (...) {
            clearUp();
            throw;
        }
        clearUp();
    };

    try {
        if (wasActive) {
            m_closing = true;
            const bool portWasOpen = ClosePortOnCall();
            if (m_call) {
                if (CallState() != 0) {
                    WaitForReply(m_service->drop(m_call));
                    WaitForCallState(CallStateBit::Idle);
                }
                m_service->deallocateCall(m_call);
            }
            if (m_line)
                m_service->close(m_line);
            m_call = 0;
            m_line = 0;
            m_lineOpen = false;
            m_connected = false;
            m_lineActive = false;
            if (portWasOpen)
                PostDeviceNotify(dnPortClose);
            ReportLog(ltapiDrop);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

std::int32_t TApdCustomTapiDevice::WaitForReply(std::int32_t RequestId)
{
    if (m_waitingReply)
        return 1;
    if (RequestId <= 0)
        return RequestId;
    FlagGuard guard(m_waitingReply);
    m_awaitedRequest = RequestId;
    m_replyResult = ServiceError::OperationFailed;
    m_replyReceived = false;
    waitUntil([this] { return m_replyReceived || !m_lineActive; }, kWaitLimitMs);
    m_awaitedRequest = 0;
    if (m_replyReceived)
        return m_replyResult;
    return m_lineActive ? 2 : 1;
}

int TApdCustomTapiDevice::WaitForCallState(std::uint32_t State)
{
    if (m_waitingState)
        return 1;
    FlagGuard guard(m_waitingState);
    waitUntil([&] { return m_lastCallState == State || !m_lineActive; }, kWaitLimitMs);
    if (m_lastCallState == State)
        return 0;
    return m_lineActive ? 2 : 1;
}

void TApdCustomTapiDevice::OpenPortOnCall()
{
    if (!m_comPort)
        return;
    m_comPort->SetOpen(false);
    std::int32_t handle = 0;
    if (m_service->getId(m_call, QStringLiteral("comm/datamodem"), &handle) < 0)
        handle = kInvalidCommHandle;
    m_comPort->TapiCommHandle = handle;
    try {
        m_comPort->SetOpen(true);
    } catch (const EAPDException &) {
        PostDeviceNotify(dnFail);
        return;
    }
    m_comPort->FlushInBuffer();
    m_comPort->FlushOutBuffer();
    m_comPort->DeviceName = m_selectedDevice;
    WaitingForCall = false;
    PostDeviceNotify(dnPortOpen);
}

bool TApdCustomTapiDevice::ClosePortOnCall()
{
    if (!m_comPort)
        return false;
    const bool wasOpen = m_comPort->Open();
    m_comPort->SetOpen(false);
    m_comPort->TapiCommHandle = kNoCommHandle;
    return wasOpen;
}

// ---------------------------------------------------------------- operations

void TApdCustomTapiDevice::Dial(const QString &Number)
{
    CheckPort();
    m_attempt = 1;
    m_retryPending = true;
    m_number = Number;
    m_quiet = false;
    if (m_statusDisplay)
        m_statusDisplay->Answering = false;
    PlaceCall(BearerMode::Voice);
}

void TApdCustomTapiDevice::AutoAnswer()
{
    CheckPort();
    InitializeLineApp();
    Cancelled = false;
    m_outgoing = false;
    m_quiet = false;
    SetLineOpen(false);
    SetLineOpen(true);
    WaitingForCall = true;
    if (m_statusDisplay)
        m_statusDisplay->Answering = true;
}

void TApdCustomTapiDevice::OpenPassthrough()
{
    CheckPort();
    InitializeLineApp();
    m_outgoing = false;
    m_quiet = true;
    SetLineOpen(false);
    SetLineOpenHourglass(true);
    SetLineOpen(false);
    PlaceCall(BearerMode::Passthrough);
}

bool TApdCustomTapiDevice::CancelCall()
{
    if (WaveState == wsPlaying)
        WaveStopPlayback();
    else if (WaveState == wsRecording)
        WaveStopRecording();
    Cancelled = true;
    ReportLog(ltapiCancel);
    CloseCall(true);
    WaitingForCall = false;
    return true;
}

int TApdCustomTapiDevice::CallState()
{
    if (!m_call)
        return 0;
    CallStatus status;
    if (m_service->getCallStatus(m_call, &status) < 0)
        return 0;
    switch (status.callState) {
    case CallStateBit::Idle:
        return 0;
    case CallStateBit::Offering:
        return 1;
    case CallStateBit::Accepted:
        return 2;
    case CallStateBit::DialTone:
        return 3;
    case CallStateBit::Dialing:
        return 4;
    case CallStateBit::Ringback:
        return 5;
    case CallStateBit::Busy:
        return 6;
    case CallStateBit::SpecialInfo:
        return 7;
    case CallStateBit::Connected:
        return 8;
    case CallStateBit::Proceeding:
        return 9;
    case CallStateBit::OnHold:
        return 10;
    case CallStateBit::Conferenced:
        return 11;
    case CallStateBit::OnHoldPendConf:
        return 12;
    case CallStateBit::OnHoldPendTransfer:
        return 13;
    case CallStateBit::Disconnected:
        return 14;
    default:
        return 15;
    }
}

void TApdCustomTapiDevice::SwitchToDataMode()
{
    if (!m_enableVoice || !m_callInfo || !(m_callInfo->mediaMode & MediaMode::AutomatedVoice))
        return;
    // From here the call carries the fax engine's signal: a greeting still playing (or a
    // recording) would write into, or read from, the same audio and spoil it.
    if (WaveState == wsPlaying)
        WaveStopPlayback();
    else if (WaveState == wsRecording)
        WaveStopRecording();
    WaitForReply(m_service->setCallParams(m_call, BearerMode::Passthrough, 1200, 115200));
    OpenPortOnCall();
}

QString TApdCustomTapiDevice::TranslateAddress(const QString &CanonicalNumber)
{
    const int device = ResolveDevice();
    NegotiateVersion(static_cast<std::uint32_t>(device));
    QString dialable;
    if (m_service->translateAddress(m_app, static_cast<std::uint32_t>(device), m_version, CanonicalNumber, 0,
                                    TranslateOption::CancelCallWaiting, &dialable) < 0)
        raise(apd::ecTapiTranslateFail);
    return dialable;
}

} // namespace tollvane::line
