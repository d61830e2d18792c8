// The unattended side of the call console: the ring report, answering, the greeting
// and its reply window, the voice menu and song mode, the caller's message, the
// hang-up routine, the return to waiting, a failed call and fax reception from the
// menu.
//
// Everything runs on the GUI thread. The hang-up routine and the return to waiting
// wait by processing events, so the line device's events and the timers run nested
// inside them; each handler keeps to the order of its steps so that what runs nested
// sees the state it expects.
#include "app/MainWindow.h"

#include "app/CallingToneWatch.h"
#include "app/RecordingNames.h"
#include "fax/engine/TApdReceiveFax.h"
#include "line/port/TApdComPort.h"
#include "line/service/LineAudioRegistry.h"
#include "line/service/LineTypes.h"
#include "line/service/TelephonyService.h"
#include "line/service/SoundService.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/MessagePump.h"

#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <exception>

namespace tollvane::app {
namespace {
constexpr int kMessageSeconds = 3600;
constexpr int kRingParam = 2; // the line device's report of an offered call and of every ring

// A guarded group: an error ends the group and is ignored.
template <typename Work> void ignoringErrors(Work &&work)
{
    try {
        work();
    } catch (...) {
    }
}

bool waitForever(const std::function<bool()> &done)
{
    return waitUntil(done, UINT32_MAX);
}
} // namespace

// ---- Ring and the caller's hang-up ----

void Tmainfrm::ApdTapiDevice1TapiStatus(bool, bool, int, int Message, int Param1, int, int)
{
    if (Param1 == kRingParam) {
        setStatus(QStringLiteral("有来电……"));
        line::SoundService::instance().play(QStringLiteral("ph.wav"));
        return;
    }
    // The caller hung up an answered call: when nothing of this program is going to end
    // the call (menu closed, song mode, a step that failed), nobody else would re-arm
    // the line. Our own cancels set Cancelled first and are left to their routines.
    if (Message == int(line::LineMessageKind::CallState) &&
        (Param1 == int(line::CallStateBit::Disconnected) || Param1 == int(line::CallStateBit::Idle)))
        callerHungUp();
}

void Tmainfrm::callerHungUp()
{
    line::TApdTapiDevice *d = ApdTapiDevice1;
    if (CallMode == cmDialing || CallMode == cmOutgoingConnected) {
        farEndHungUp();
        return;
    }
    if (!d->IsConnected() || d->Cancelled)
        return;
    if (Timer1->isActive() || Timer4->isActive() || m_returningToWaiting)
        return; // already on its way back, or the fax reception's own ends will come
    if (d->WaveState == line::wsRecording) {
        // The message ends here: its save and the hang-up routine follow as usual.
        ignoringErrors([d] { d->StopWaveRecord(); });
        return;
    }
    if (d->WaveState == line::wsRecordingReady)
        return; // the save is under way and ends in the hang-up routine
    // The greeting or a song may still be running into the dead call, and the reply
    // window would play the greeting once more: stop both.
    Timer3->stop();
    ReplyWindowOpen = false;
    AwaitingMenuKey = false;
    GreetingPlays = 0;
    ignoringErrors([d] { d->StopWaveFile(); });
    CallMode = cmReleased;
    Timer1->start();
}

// ---- Answer ----

void Tmainfrm::ApdTapiDevice1TapiConnect()
{
    if (CallMode == cmDialing) {
        outgoingConnected();
        return;
    }
    Edit2->clear();
    CallMode = cmAnswered;
    setStatus(QStringLiteral("播放提示语"));
    ignoringErrors([this] {
        if (ApdTapiDevice1->EnableVoice())
            ApdTapiDevice1->PlayWaveFile(GreetingFile);
        AwaitingMenuKey = true;
        GreetingPlays = 0;
    });
    watchForCallingTone();
}

// ---- A calling fax machine in the voice menu ----

void Tmainfrm::watchForCallingTone()
{
    if (!m_callingTone)
        m_callingTone = std::make_unique<CallingToneWatch>();
    m_callingTone->stop();
    line::TApdTapiDevice *d = ApdTapiDevice1;
    if (!VoiceEnabled || !d->EnableVoice() || !d->CurrentCall())
        return;
    std::int32_t id = 0;
    if (d->Service().getId(d->CurrentCall(), QStringLiteral("wave/in"), &id) < 0)
        return;
    // Only while the menu waits for a key, and never once a recording or the fax
    // engine reads the call's audio.
    m_callingTone->start(
        line::lineAudio(id),
        [this, d] {
            return VoiceEnabled && AwaitingMenuKey && InVoiceMenu && CallMode == cmAnswered &&
                   d->IsConnected() && !ApdComPort1->Open() && d->WaveState != line::wsRecording &&
                   d->WaveState != line::wsRecordingReady;
        },
        [this] { callingToneHeard(); });
}

void Tmainfrm::callingToneHeard()
{
    // As the line device hands over a digit: the greeting stops first.
    line::TApdTapiDevice *d = ApdTapiDevice1;
    if (d->WaveState == line::wsPlaying) {
        if (!d->InterruptPlayback)
            return;
        ignoringErrors([d] { d->StopWaveFile(); });
    }
    ApdTapiDevice1TapiDTMF('2', 0);
}

// ---- Wave messages ----

void Tmainfrm::ApdTapiDevice1TapiWaveNotify(line::TWaveMessage Msg)
{
    if (CallMode == cmDialing || CallMode == cmOutgoingConnected) {
        outgoingWaveNotify(Msg);
        return;
    }
    if (!VoiceEnabled)
        return;
    switch (Msg) {
    case line::PlayClosed:
        if (AwaitingMenuKey) {
            ReplyWindowOpen = true;
            Timer3->start();
            GreetingPlays += 1;
        }
        if (!AwaitingMenuKey && InVoiceMenu && CallMode == cmMessageRequested) {
            CallMode = cmRecordingMessage;
            ApdTapiDevice1->MaxMessageLength = kMessageSeconds;
            setStatus(QStringLiteral("正在录音……"));
            ApdTapiDevice1->InterruptPlayback = false;
            ApdTapiDevice1->KeepUnsavedAs = {QLatin1Char('P'), CallerNumber};
            ApdTapiDevice1->StartWaveRecord();
        }
        break;
    case line::RecordDataReady:
        RecordingFile = recordingFileName(QLatin1Char('P'), CallerNumber, QDateTime::currentDateTime());
        ApdTapiDevice1->SaveWaveFile(RecordingFile, true);
        break;
    case line::RecordClosed:
        ToolButton2Click();
        break;
    default:
        break;
    }
}

// ---- The caller's reply window after a greeting ----

void Tmainfrm::Timer3Timer()
{
    Timer3->stop();
    ReplyWindowOpen = false;
    // The caller-ID window's "传真" leaves the menu as it was, but a call handed to the
    // fax engine must not get the greeting played into its fax signal.
    if (ApdComPort1->Open())
        return;
    if (GreetingPlays < 2) {
        ApdTapiDevice1->PlayWaveFile(GreetingFile);
        return;
    }
    ApdTapiDevice1->CancelCall();
    ApdTapiDevice1->InterruptPlayback = true;
    Timer1->start();
    GreetingPlays = 0;
}

// ---- Touch-tone keys ----

void Tmainfrm::ApdTapiDevice1TapiDTMF(char Digit, int)
{
    if (!VoiceEnabled)
        return;
    line::TApdTapiDevice *d = ApdTapiDevice1;
    const QChar key = QLatin1Char(Digit);

    if (!AwaitingMenuKey && !InVoiceMenu) { // song mode
        ignoringErrors([d] { d->StopWaveFile(); });
        if (key == QLatin1Char('#')) {
            AwaitingMenuKey = true;
            InVoiceMenu = true;
            ReplyWindowOpen = true;
            Timer1->start();
        } else {
            // A key without a song fails quietly.
            ignoringErrors([this, d, key] { d->PlayWaveFile(songfile(QString(key))); });
        }
    }

    if (AwaitingMenuKey && InVoiceMenu) { // the menu; also right after "#" above
        AwaitingMenuKey = false;
        if (key == QLatin1Char('*')) {
            ignoringErrors([this, d] {
                d->StopWaveFile();
                InVoiceMenu = false;
            });
        } else if (key == QLatin1Char('1')) {
            if (ReplyWindowOpen) {
                Timer3->stop();
                d->MaxMessageLength = kMessageSeconds;
                d->KeepUnsavedAs = {QLatin1Char('P'), CallerNumber};
                ignoringErrors([d] {
                    d->StartWaveRecord();
                    d->InterruptPlayback = false;
                });
            } else {
                CallMode = cmMessageRequested; // recording starts at the greeting's PlayClosed
            }
        } else if (key == QLatin1Char('2')) {
            // Unguarded: an error here is shown, and Timer4 is then not started.
            Timer3->stop();
            d->SwitchToDataMode();
            ApdReceiveFax1->StartReceive();
            Timer4->start();
            GreetingPlays = 0;
        }
    }

    Edit2->setText(Edit2->text() + key);
}

// ---- Silence while recording ----

void Tmainfrm::ApdTapiDevice1TapiWaveSilence(bool &StopRecording, bool &Hangup)
{
    if (!VoiceEnabled)
        return;
    if (SilenceFilter != 0) {
        StopRecording = false;
        Hangup = false;
        return;
    }
    setStatus(QStringLiteral("静音"));
    Timer1->start();
}

// ---- The hang-up routine ----

void Tmainfrm::ToolButton2Click()
{
    ToolButton1->setEnabled(true);
    line::TApdTapiDevice *d = ApdTapiDevice1;
    if (!d->Cancelled) {
        std::exception_ptr failure;
        try {
            if (d->WaveState == line::wsRecording) {
                d->StopWaveRecord();
                d->OnTapiFail = {};
                d->CancelCall();
                // The recording's save and short-file check run inside this wait.
                waitForever([d] { return d->WaveState != line::wsRecording; });
            }
            if (d->WaveState == line::wsPlaying) {
                d->StopWaveFile();
                d->OnTapiFail = {};
                d->CancelCall();
            }
            d->OnTapiFail = {};
            d->CancelCall();
        } catch (...) {
            failure = std::current_exception();
        }
        // Always: a failure the cancel posts is delivered while no handler is attached.
        waitForever([d] { return d->CallState() == 0; });
        Delay(1000);
        attachFailHandler();
        if (failure)
            std::rethrow_exception(failure);
    }
    setStatus(QStringLiteral("线路已断开……"));
    Timer1->start();
}

// ---- The return to waiting ----

void Tmainfrm::Timer1Timer()
{
    line::TApdTapiDevice *d = ApdTapiDevice1;
    // Fired inside the device's own drop of the call, which lets events run while the
    // network confirms: waiting here for the drop to end would never end, as the drop
    // cannot go on before this returns. The timer keeps running and tries again.
    if (d->IsClosing())
        return;
    Timer1->stop();
    BusyDetected = false;
    struct Running {
        bool &flag;
        bool before;
        ~Running() { flag = before; }
    } running{m_returningToWaiting, m_returningToWaiting};
    m_returningToWaiting = true;
    // A call the line device closed by itself (OnTapiFail, a caller who hung up) is
    // over without Cancelled: waiting for a cancel would leave the line dead.
    // A line already armed again with no call (the return ran once more, nested in the
    // hang-up routine's pause) has nothing to wait for: waiting would never end.
    waitForever(
        [d] { return d->Cancelled || !d->IsLineActive() || (d->WaitingForCall && d->CallState() == 0); });
    waitForever([d] { return d->CallState() == 0; });
    CallMode = cmReleased;
    d->InterruptPlayback = true;
    d->AutoAnswer();
    CallMode = cmWaiting;
    cmdrec->setEnabled(true);
    ToolButton1->setEnabled(true);
    setStatus(QStringLiteral("呼叫等待中……"));
}

// ---- Call failed ----

void Tmainfrm::ApdTapiDevice1TapiFail()
{
    CallMode = cmReleased;
    setStatus(QStringLiteral("呼叫等待中……"));
    ToolButton1->setEnabled(true);
    cmdrec->setEnabled(true);
    Timer1->start();
}

// ---- Fax reception ----

void Tmainfrm::ApdTapiDevice1TapiPortOpen()
{
    ignoringErrors([this] { ApdReceiveFax1->StartReceive(); });
}

void Tmainfrm::ApdReceiveFax1FaxLog(int LogCode)
{
    if (LogCode != fax::lfaxReceiveOk)
        return;
    Timer4->stop();
    ApdTapiDevice1->CancelCall();
    CallMode = cmReleased;
    ApdTapiDevice1->SetEnableVoice(true);
    setStatus(QStringLiteral("传真自动接收完成！"));
    Timer1->start();
}

void Tmainfrm::ApdReceiveFax1FaxFinish(int)
{
    ignoringErrors([this] {
        Timer4->stop();
        ApdReceiveFax1->CancelFax();
        ApdTapiDevice1->CancelCall();
        CallMode = cmReleased;
        ApdTapiDevice1->SetEnableVoice(true);
        Timer1->start();
    });
}

void Tmainfrm::ApdReceiveFax1FaxPage(int)
{
    // Timer4 bounds a reception that stalls, not a long one that makes progress: each
    // page received completely gives the next one the whole time again.
    if (Timer4->isActive())
        Timer4->start();
}

void Tmainfrm::Timer4Timer()
{
    Timer4->stop();
    ignoringErrors([this] {
        ApdReceiveFax1->CancelFax();
        ApdTapiDevice1->CancelCall();
        CallMode = cmReleased;
        Timer1->start();
    });
}

void Tmainfrm::ApdTapiDevice1TapiPortClose()
{
    ignoringErrors([this] {
        ApdTapiDevice1->CancelCall();
        ApdTapiDevice1->SetEnableVoice(true);
        Timer4->stop();
        Timer1->start();
    });
}

} // namespace tollvane::app
