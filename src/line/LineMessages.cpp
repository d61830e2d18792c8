// The handlers of the telephony service's line messages.
#include "line/DeviceRegistry.h"
#include "line/TApdCustomTapiDevice.h"
#include "line/service/TelephonyService.h"
#include "platform/ApdException.h"

#include <algorithm>

namespace tollvane::line {

void TApdCustomTapiDevice::HandleLineMessage(const LineMessage &m)
{
    const std::uint32_t d = m.device;
    switch (m.kind) {
    case LineMessageKind::CallInfo:
        LineCallInfo(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::CallState:
        LineCallState(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::Close:
        LineClose(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::Create:
        // A new line device concerns every line device of the process, not just the
        // one whose application received the message.
        for (TApdCustomTapiDevice *device : deviceRegistry())
            device->PostDeviceNotify(dnNewDevice, m.param1);
        break;
    case LineMessageKind::LineDevState:
        LineDevState(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::Generate:
        LineGenerate(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::MonitorDigits:
        LineMonitorDigits(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::MonitorMedia:
        LineMonitorMedia(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::MonitorTone:
        LineMonitorTone(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::Reply:
        LineReply(d, m.param1, m.param2, m.param3);
        break;
    case LineMessageKind::Request:
        LineRequest(d, m.param1, m.param2, m.param3);
        break;
    default:
        break;
    }
}

void TApdCustomTapiDevice::LineCallInfo(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                        std::uint32_t P3)
{
    if (Device != m_call)
        return; // a call we did not take: its caller is not ours to show
    RefreshCallInfo(Device);
    if ((P1 & CallInfoStateBit::CallerId) && OnTapiCallerID)
        OnTapiCallerID(this, CallerID().trimmed(), CallerIDName().trimmed());
    ReportStatus(false, false, int(Device), int(LineMessageKind::CallInfo), int(P1), int(P2), int(P3));
}

void TApdCustomTapiDevice::LineCallState(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                         std::uint32_t P3)
{
    // Only our call moves the device. A call offered while a close is under way (in
    // one of its waits) would otherwise take over the call being closed and have its
    // own end ignored by that close; a message left over from a call already
    // released would end the next one. The line is closed after the close, and the
    // service drops a call we did not take with it.
    const bool ours = P1 == CallStateBit::Offering ? m_call == 0 && !m_closing : Device == m_call;
    if (!ours)
        return;
    m_lastCallState = P1;
    m_stateChanged = true;
    const int msg = int(LineMessageKind::CallState);
    auto report = [&](bool first, bool last) {
        ReportStatus(first, last, int(Device), msg, int(P1), int(P2), int(P3));
    };

    switch (P1) {
    case CallStateBit::Offering: {
        RefreshCallInfo(Device);
        if (!m_callInfo)
            throw ETapiUnexpected(apd::ecTapiUnexpected, apd::errorMessage(apd::ecTapiUnexpected));
        std::uint32_t wanted = MediaMode::DataModem | MediaMode::G3Fax | MediaMode::Unknown;
        if (m_enableVoice)
            wanted |= MediaMode::AutomatedVoice;
        if (!(m_callInfo->mediaMode & wanted))
            return; // not a call for us
        m_call = Device;
        report(true, false);
        WaitForReply(m_service->accept(m_call));
        ReportLog(ltapiAccept);
        break;
    }
    case CallStateBit::DialTone:
        report(true, false);
        break;
    case CallStateBit::Busy:
        ReportLog(ltapiBusy);
        report(false, false);
        CloseCall(false);
        break;
    case CallStateBit::Idle:
    case CallStateBit::SpecialInfo:
        report(false, false);
        CloseCall(false);
        break;
    case CallStateBit::Connected:
        if (m_connected)
            return;
        RefreshCallInfo(m_call);
        m_connected = true;
        StopRetryTimer();
        m_retryPending = false;
        if (m_enableVoice) {
            if (m_service->monitorDigits(m_call, DigitMode::Dtmf) < 0 && !OnTapiDTMF)
                throw ETapiVoiceNotSupported(apd::ecTapiVoiceNotSupported,
                                             apd::errorMessage(apd::ecTapiVoiceNotSupported));
        } else {
            OpenPortOnCall();
        }
        report(false, true);
        PostDeviceNotify(dnConnect);
        ReportLog(ltapiConnect);
        break;
    case CallStateBit::Disconnected:
        report(false, false);
        if (P2 == DisconnectMode::Busy)
            ReportLog(ltapiBusy);
        CloseCall(false);
        break;
    default:
        report(false, false);
        break;
    }
}

void TApdCustomTapiDevice::LineClose(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    // The service closed the line itself: nothing left to drop or close.
    m_line = 0;
    m_call = 0;
    CloseCall(true);
}

void TApdCustomTapiDevice::LineCreate(std::uint32_t, std::uint32_t P1, std::uint32_t, std::uint32_t)
{
    m_numDevices = std::max(m_numDevices, P1 + 1);
    EnumerateDevices();
}

void TApdCustomTapiDevice::LineDevState(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                        std::uint32_t P3)
{
    switch (P1) {
    case LineDevStateBit::Ringing:
        ReportStatus(false, false, int(Device), int(LineMessageKind::LineDevState), int(P1), int(P2),
                     int(P3));
        // Only a call we accepted is answered: an ignored call rings on unanswered,
        // and so does one ringing in while our call is being closed.
        if (P3 >= AnswerOnRing && m_call != 0 && !m_closing) {
            // Logged before the wait: the service may report the call connected
            // together with the reply, and "answering" must come before "connected".
            const LineResult request = m_service->answer(m_call);
            ReportLog(ltapiAnswer);
            WaitForReply(request);
        }
        break;
    case LineDevStateBit::Disconnected:
    case LineDevStateBit::OutOfService:
    case LineDevStateBit::Maintenance:
        CloseCall(true);
        break;
    case LineDevStateBit::Reinit:
        if (P2 == 0)
            ShutdownLineApp();
        else if (P2 == std::uint32_t(LineMessageKind::LineDevState))
            LineDevState(Device, P3, 0, 0);
        else if (P2 == std::uint32_t(LineMessageKind::Create))
            LineCreate(Device, P3, 0, 0);
        break;
    default:
        break;
    }
}

void TApdCustomTapiDevice::LineGenerate(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void TApdCustomTapiDevice::LineMonitorDigits(std::uint32_t, std::uint32_t P1, std::uint32_t, std::uint32_t)
{
    DispatchDigit(static_cast<char>(P1 & 0xFF));
    ReportLog(ltapiReceivedDigit);
}

void TApdCustomTapiDevice::LineMonitorMedia(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                            std::uint32_t P3)
{
    ReportStatus(false, false, int(Device), int(LineMessageKind::MonitorMedia), int(P1), int(P2), int(P3));
}

void TApdCustomTapiDevice::LineMonitorTone(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                           std::uint32_t P3)
{
    ReportStatus(false, false, int(Device), int(LineMessageKind::MonitorTone), int(P1), int(P2), int(P3));
}

void TApdCustomTapiDevice::LineReply(std::uint32_t, std::uint32_t P1, std::uint32_t P2, std::uint32_t)
{
    if (m_waitingReply && static_cast<std::int32_t>(P1) == m_awaitedRequest) {
        m_replyResult = static_cast<std::int32_t>(P2);
        m_replyReceived = true;
    }
}

void TApdCustomTapiDevice::LineRequest(std::uint32_t Device, std::uint32_t P1, std::uint32_t P2,
                                       std::uint32_t P3)
{
    ReportStatus(false, false, int(Device), int(LineMessageKind::Request), int(P1), int(P2), int(P3));
}

void TApdCustomTapiDevice::DispatchDigit(char Digit)
{
    if (Digit == 0 || Digit == ' ')
        return;
    if (InterruptPlayback) {
        WaveStopPlayback();
    } else if (WaveState == wsPlaying) {
        return; // digits during an uninterruptible playback are lost
    }
    if (OnTapiDTMF)
        OnTapiDTMF(this, Digit, 0);
}

} // namespace tollvane::line
