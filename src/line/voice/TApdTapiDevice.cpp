#include "line/voice/TApdTapiDevice.h"

#include "line/service/TelephonyService.h"
#include "line/voice/RecordingRecovery.h"
#include "line/voice/WaveErrors.h"
#include "platform/Riff.h"

namespace tollvane::line {

TApdTapiDevice::TApdTapiDevice(TComponentOwner *owner, TelephonyService *service)
    : TApdCustomTapiDevice(owner, service),
      m_analyzer(m_format.bitsPerSample, static_cast<int>(m_format.samplesPerSec))
{

    CallProgressAnalyzer::Callbacks cb;
    cb.silence = [this](bool &stop, bool &hangup) {
        if (OnTapiWaveSilence)
            OnTapiWaveSilence(this, stop, hangup);
    };
    cb.busy = [this](bool &stop, bool &hangup) {
        if (OnTapiWaveBusy)
            OnTapiWaveBusy(this, stop, hangup);
    };
    cb.ringback = [this](int &times, bool &stop, bool &hangup) {
        if (OnTapiWaveRingback)
            OnTapiWaveRingback(this, times, stop, hangup);
    };
    cb.stopRecording = [this] { StopWaveRecord(); };
    cb.hangup = [this] { CancelCall(); };
    m_analyzer.setCallbacks(std::move(cb));
}

TApdTapiDevice::~TApdTapiDevice()
{
    // No notice may reach a device that is going away; devices destroyed open stop
    // without notices.
    m_alive.reset();
    m_playOut.reset();
    m_playFile.reset();
    m_monitor.reset();
    m_recIn.reset();
    // A recording still running, or held and not saved, is a caller's message.
    if (m_recFile.isOpen() || WaveState == wsRecordingReady) {
        try {
            if (m_recFile.isOpen())
                m_recFile.close();
        } catch (const EAPDException &) {
            // what reached the disk is mended by the recovery below
        }
        if (!m_recFile.path().isEmpty())
            RecoverRecording(m_recFile.path());
    }
}

void TApdTapiDevice::Notify(TWaveMessage message)
{
    if (OnTapiWaveNotify)
        OnTapiWaveNotify(this, message);
}

WaveCallback TApdTapiDevice::Callback(void (TApdTapiDevice::*handler)(int, const WaveNotice &),
                                      int generation)
{
    std::weak_ptr<int> alive = m_alive;
    return [this, alive, handler, generation](const WaveNotice &notice) {
        if (alive.expired())
            return;
        (this->*handler)(generation, notice);
    };
}

int TApdTapiDevice::LineWaveId(const QString &deviceClass)
{
    ResolveDevice();
    LineDevCaps caps;
    try {
        caps = SelectedDevCaps();
    } catch (const EAPDException &) {
        raiseWave(apd::ecTapiWaveFail);
    }
    if (!(caps.mediaModes & MediaMode::AutomatedVoice))
        throw ETapiVoiceNotSupported(apd::ecTapiVoiceNotSupported,
                                     apd::errorMessage(apd::ecTapiVoiceNotSupported));
    std::int32_t id = 0;
    if (CurrentCall() == 0 || Service().getId(CurrentCall(), deviceClass, &id) < 0 || id <= 0)
        raiseWave(apd::ecTapiWaveFail);
    return id;
}

void TApdTapiDevice::WaveStopPlayback()
{
    StopWaveFile();
}

void TApdTapiDevice::WaveStopRecording()
{
    StopWaveRecord();
}

void TApdTapiDevice::GuardHeld(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        if (WaveState == wsRecordingReady)
            KeepHeldRecording();
        throw;
    }
}

void TApdTapiDevice::KeepHeldRecording()
{
    ReleaseRecording();
    if (!m_recFile.path().isEmpty() && !m_recFile.isOpen())
        RecoverRecording(m_recFile.path());
    m_recFile.forget();
    WaveState = wsIdle;
}

} // namespace tollvane::line
