#pragma once

// The voice-capable line device: the line device of TApdCustomTapiDevice plus wave
// playback into the call, recording of the call's audio and the call-progress
// analysis of every recorded second.
//
// Playback reads the file in three-second blocks, one queued on the output and the
// next one read ahead. Recording runs in one-second blocks, one queued on the input
// while the other is written to disk and analysed; the recording goes straight into a
// file in "wavers" under an unfinished name (WaveRecordingFile.h) and is held there
// until SaveWaveFile moves it to its name. Memory stays at two blocks however long
// the recording runs.
//
// Wave notices (opened, block done, closed) arrive through the event loop at the
// device's message window; OnTapiWaveNotify reports them with the TWaveMessage codes.
// Every error is raised as ETapiWaveFail with the codes and texts of the line device.
//
// A caller's message must not be lost: a recording that ends in an error (a full
// disk: "MMIO Write Error"), one held but never saved when an error strikes, and one
// still running when the device is destroyed are kept as message files
// (RecordingRecovery.h) instead of being thrown away.
#include "line/TApdCustomTapiDevice.h"
#include "line/analysis/CallProgressAnalyzer.h"
#include "line/service/WaveDevice.h"
#include "line/voice/WaveRecordingFile.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tollvane {
class RiffFile;
}

namespace tollvane::line {

class TApdTapiDevice;

enum TWaveMessage : int {
    PlayOpened = 0,
    PlayDone = 1,
    PlayClosed = 2,
    RecordOpened = 3,
    RecordDataReady = 4,
    RecordClosed = 5,
};

using TTapiWaveNotifyEvent = std::function<void(TApdTapiDevice *CP, TWaveMessage Msg)>;
using TTapiWaveSilenceEvent = std::function<void(TApdTapiDevice *CP, bool &StopRecording, bool &Hangup)>;
using TTapiWaveBusyEvent = TTapiWaveSilenceEvent;
using TTapiWaveRingbackEvent =
    std::function<void(TApdTapiDevice *CP, int &RingbackTimes, bool &StopRecording, bool &Hangup)>;

class TApdTapiDevice : public TApdCustomTapiDevice {
public:
    explicit TApdTapiDevice(TComponentOwner *owner = nullptr, TelephonyService *service = nullptr);
    ~TApdTapiDevice() override;

    // ---- fields (WaveState and InterruptPlayback are the line device's)
    int MaxMessageLength = 60; // seconds; a recording ends by itself at this length
    bool PlayToSoundCard = false;
    bool AnalysisEnabled = true;
    bool SoundCardMonitor() const { return m_soundCardMonitor; }
    void SetSoundCardMonitor(bool Value);
    // Ringback tones heard on this recording; -1 once answered (and for incoming calls).
    int RingbackTimes() const { return m_analyzer.ringbackTimes(); }
    void SetRingbackTimes(int Value) { m_analyzer.setRingbackTimes(Value); }
    // The recording format, fixed at creation: PCM, mono, 16 bits, 8000/s.
    const PcmFormat &RecordingFormat() const { return m_format; }
    int RecordBlockSize() const { return static_cast<int>(m_format.avgBytesPerSec()); }
    int PlayBlockSize() const { return 3 * RecordBlockSize(); }
    // Where recordings are made while they run (relative to the current folder, which
    // is the home folder).
    QString RecordingFolder = QStringLiteral("wavers");
    // What a recording is kept as when it is not saved under the name its owner gives
    // it (a crash, a full disk, a failed save): read when a recording starts.
    RecordingLabel KeepUnsavedAs;
    // The file of the recording being made or held (empty when none).
    QString RecordingFileName() const { return m_recFile.path(); }

    // ---- events
    TTapiWaveNotifyEvent OnTapiWaveNotify;
    TTapiWaveSilenceEvent OnTapiWaveSilence;
    TTapiWaveBusyEvent OnTapiWaveBusy;
    TTapiWaveRingbackEvent OnTapiWaveRingback;

    // ---- operations
    void PlayWaveFile(const QString &FileName);
    void StopWaveFile();
    void StartWaveRecord();
    void StopWaveRecord();
    void SaveWaveFile(const QString &FileName, bool Overwrite);

protected:
    void WaveStopPlayback() override;
    void WaveStopRecording() override;

private:
    // The call's wave device for "wave/in" or "wave/out".
    int LineWaveId(const QString &deviceClass);
    void Notify(TWaveMessage message);
    WaveCallback Callback(void (TApdTapiDevice::*handler)(int, const WaveNotice &), int generation);

    // playback
    void StartPlayback(const QString &FileName);
    void OnPlayNotice(int generation, const WaveNotice &notice);
    void WritePlayBlock(int index);
    void ReadPlayBlock(int index);
    void ClosePlayback();

    // recording
    void BeginRecording();
    void OnRecordNotice(int generation, const WaveNotice &notice);
    void HandleRecordBlock(WaveBuffer *buffer, qint64 bytes);
    void WriteRecordBlock(const WaveBuffer &buffer, qint64 bytes);
    void QueueRecordBuffer(int index);
    void Analyse(const WaveBuffer &buffer, qint64 bytes);
    void ReleaseRecording();
    // Ends a recording that failed: what reached the disk is kept as a message file.
    // Returns where it is now: the kept file, the unfinished one when it could not be
    // mended (the next start tries again), or empty when nothing had been recorded.
    QString AbandonRecording();
    // A held recording that will not be saved: kept as a message file.
    void KeepHeldRecording();
    // Runs `work`; an error raised while a recording is held releases it (kept).
    void GuardHeld(const std::function<void()> &work);

    // sound-card monitor of a recording
    void OpenMonitor();
    void CloseMonitor();
    void OnMonitorNotice(int generation, const WaveNotice &notice);

    PcmFormat m_format;
    bool m_soundCardMonitor = false;
    CallProgressAnalyzer m_analyzer;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    // playback
    std::unique_ptr<WaveOutput> m_playOut;
    std::unique_ptr<RiffFile> m_playFile;
    qint64 m_playDataSize = 0;
    qint64 m_playPosition = 0; // -1 once every block has been queued
    std::array<WaveBuffer, 2> m_playBuffers;
    int m_playNext = 0; // the buffer holding the block read ahead
    int m_playGeneration = 0;

    // recording
    std::unique_ptr<WaveInput> m_recIn;
    std::array<WaveBuffer, 2> m_recBuffers;
    int m_recCurrent = 0; // the buffer queued on the input
    qint64 m_recTotal = 0;
    qint64 m_recLastBlock = 0;
    bool m_recStopping = false; // StopWaveRecord asked: the next block back is the last
    WaveRecordingFile m_recFile;
    int m_recGeneration = 0;
    std::set<int> m_recNeverStarted; // inputs whose recording failed to start
    std::vector<std::int16_t> m_samples;

    // monitor
    std::unique_ptr<WaveOutput> m_monitor;
    std::deque<std::unique_ptr<WaveBuffer>> m_monitorBuffers;
    int m_monitorGeneration = 0;
};

} // namespace tollvane::line
