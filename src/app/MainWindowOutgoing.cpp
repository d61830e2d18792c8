// The dialling assistant: start call, instant recording, and the outgoing call's
// progress as the line device's analysis of the recorded line reports it (ringback
// dots, busy tone, the other party's answer). The conversation is kept in "wavers";
// one that comes out too short to hold anything is deleted.
#include "app/MainWindow.h"

#include "app/RecordingNames.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/MessagePump.h"
#include "records/CallLog.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <exception>

namespace tollvane::app {
namespace {
constexpr int kConversationSeconds = 3600;
constexpr int kGiveUpRingbacks = 5;
constexpr qint64 kShortRecordingBytes = 1024; // this size or less holds no conversation
const QString kSilentWave = QStringLiteral("静音.wav");
} // namespace

void Tmainfrm::releaseBeforeDialling()
{
    line::TApdTapiDevice *d = ApdTapiDevice1;
    std::exception_ptr failure;
    try {
        d->OnTapiFail = {};
        d->CancelCall();
    } catch (...) {
        failure = std::current_exception();
    }
    // Always, also after a failure: the cancel's failure notice is delivered while no
    // handler is attached, and has no effect.
    waitUntil([d] { return d->CallState() == 0; }, UINT32_MAX);
    Delay(1000);
    attachFailHandler();
    if (failure)
        std::rethrow_exception(failure);
}

void Tmainfrm::ToolButton1Click()
{
    setStatus(QString());
    ApdTapiDevice1->InterruptPlayback = false;
    if (!ApdTapiDevice1->EnableVoice())
        QMessageBox::information(this, QStringLiteral("提示："), QStringLiteral("你的MODEM不支持语音！"));
    if (Edit1->text().isEmpty()) {
        QMessageBox::information(this, QStringLiteral("提示："), QStringLiteral("请输入电话号码！"));
        return;
    }
    releaseBeforeDialling();
    CallMode = cmDialing;
    ToolButton1->setEnabled(false);
    cmdrec->setEnabled(false);
    // The prefix is dialled, never logged nor put in the recording's name.
    const QString number = Edit1->text();
    ApdTapiDevice1->Dial(dialpre() + number);
    setStatus(QStringLiteral("正在拨号……"));
    records::WriteOutgoingLog(number);
}

void Tmainfrm::cmdrecClick()
{
    releaseBeforeDialling();
    ToolButton1->setEnabled(false);
    cmdrec->setEnabled(false);
    CallMode = cmDialing;
    // A pause alone: the modem takes the line the handset already holds, dialling nothing.
    ApdTapiDevice1->Dial(QStringLiteral(","));
    setStatus(QStringLiteral("正在接入……"));
    records::WriteOutgoingLog(QStringLiteral("99"));
}

void Tmainfrm::outgoingConnected()
{
    Edit2->clear();
    setStatus(QStringLiteral("正在建立连接……"));
    CallMode = cmOutgoingConnected;
    try {
        if (ApdTapiDevice1->EnableVoice())
            ApdTapiDevice1->PlayWaveFile(kSilentWave);
    } catch (...) {
        // Nothing is recorded then; the status keeps its text.
    }
}

void Tmainfrm::outgoingWaveNotify(line::TWaveMessage Msg)
{
    if (!VoiceEnabled)
        return;
    line::TApdTapiDevice *d = ApdTapiDevice1;
    switch (Msg) {
    case line::PlayClosed:
        d->MaxMessageLength = kConversationSeconds;
        // Kept under this kind and number should nobody save it (a crash, a full disk).
        d->KeepUnsavedAs = {QLatin1Char('H'), Edit1->text()};
        try {
            d->StartWaveRecord();
            setStatus(QStringLiteral("正在录音……"));
        } catch (...) {
        }
        break;
    case line::RecordDataReady:
        // The name takes the number box's text at the moment the recording ended.
        RecordingFile = recordingFileName(QLatin1Char('H'), Edit1->text(), QDateTime::currentDateTime());
        d->SaveWaveFile(RecordingFile, true);
        setStatus(QStringLiteral("录音中……"));
        if (BusyDetected) {
            BusyDetected = false;
            ToolButton2Click();
            Timer1->start();
        }
        break;
    case line::RecordClosed: {
        const QFileInfo file(RecordingFile);
        if (!RecordingFile.isEmpty() && file.isFile() && file.size() <= kShortRecordingBytes)
            QFile::remove(RecordingFile);
        break;
    }
    default:
        break;
    }
}

void Tmainfrm::ApdTapiDevice1TapiWaveRingback(int &RingbackTimes, bool &StopRecording, bool &Hangup)
{
    if (!VoiceEnabled)
        return;
    const int n = RingbackTimes;
    if (n >= kGiveUpRingbacks) {
        // Nobody answers: the device stops the recording and cancels; the status stays.
        StopRecording = true;
        Hangup = true;
        return;
    }
    if (n >= 0) {
        setStatus(QStringLiteral("监测到回铃音"));
        for (int i = 0; i < n; ++i)
            setStatus(status() + QLatin1Char('.'));
        return;
    }
    if (CallMode == cmOutgoingConnected && n == -1)
        setStatus(QStringLiteral("对方已摘机，请摘机通话！"));
}

void Tmainfrm::farEndHungUp()
{
    // A dialled call that the far end (or the network) ended. On an analogue line the
    // exchange's busy tone usually tells first, but a line that sends none (a SIP line
    // ending with BYE) only disconnects: the conversation must still be kept and the
    // console must wait for calls again, as after a busy tone.
    line::TApdTapiDevice *d = ApdTapiDevice1;
    if (!d->IsConnected() || d->Cancelled || CallMode != cmOutgoingConnected)
        return;
    if (Timer1->isActive() || m_returningToWaiting)
        return;
    setStatus(QStringLiteral("忙音或对方已挂机"));
    if (d->WaveState == line::wsRecording || d->WaveState == line::wsRecordingReady) {
        // The recording's save then runs the hang-up routine, as after a busy tone.
        BusyDetected = true;
        if (d->WaveState == line::wsRecording) {
            try {
                d->StopWaveRecord();
            } catch (...) {
            }
        }
        return;
    }
    try {
        d->StopWaveFile();
    } catch (...) {
    }
    CallMode = cmReleased;
    Timer1->start();
}

void Tmainfrm::ApdTapiDevice1TapiWaveBusy(bool &, bool &)
{
    if (!VoiceEnabled)
        return;
    // The flags stay set: the device stops the recording and cancels the call, and the
    // recording's save then runs the hang-up routine.
    setStatus(QStringLiteral("忙音或对方已挂机"));
    BusyDetected = true;
}

} // namespace tollvane::app
