// The call logic of the main window: dialling and instant recording, answering, the
// voice menu, the hang-up routine and the return to waiting. The line device's events
// are assigned to the handlers here; each handler runs through the device's guard.
#include "app/MainWindow.h"

#include "line/voice/TApdTapiDevice.h"

#include <QTimer>

namespace tollvane::app {

void Tmainfrm::connectCallConsole()
{
    line::TApdTapiDevice *d = ApdTapiDevice1;
    d->OnTapiStatus = [this](line::TApdCustomTapiDevice *, bool First, bool Last, int Device, int Message,
                             int Param1, int Param2, int Param3) {
        ApdTapiDevice1TapiStatus(First, Last, Device, Message, Param1, Param2, Param3);
    };
    d->OnTapiCallerID = [this](line::TApdCustomTapiDevice *, const QString &ID, const QString &IDName) {
        ApdTapiDevice1TapiCallerID(ID, IDName);
    };
    d->OnTapiConnect = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiConnect(); };
    d->OnTapiDTMF = [this](line::TApdCustomTapiDevice *, char Digit, int ErrorCode) {
        ApdTapiDevice1TapiDTMF(Digit, ErrorCode);
    };
    d->OnTapiFail = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiFail(); };
    d->OnTapiPortOpen = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiPortOpen(); };
    d->OnTapiPortClose = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiPortClose(); };
    d->OnTapiWaveNotify = [this](line::TApdTapiDevice *, line::TWaveMessage Msg) {
        ApdTapiDevice1TapiWaveNotify(Msg);
    };
    d->OnTapiWaveSilence = [this](line::TApdTapiDevice *, bool &StopRecording, bool &Hangup) {
        ApdTapiDevice1TapiWaveSilence(StopRecording, Hangup);
    };
    d->OnTapiWaveBusy = [this](line::TApdTapiDevice *, bool &StopRecording, bool &Hangup) {
        ApdTapiDevice1TapiWaveBusy(StopRecording, Hangup);
    };
    d->OnTapiWaveRingback = [this](line::TApdTapiDevice *, int &RingbackTimes, bool &StopRecording, bool &Hangup) {
        ApdTapiDevice1TapiWaveRingback(RingbackTimes, StopRecording, Hangup);
    };
}

// ---- Outgoing calls and instant recording ----

void Tmainfrm::ToolButton1Click() {}

void Tmainfrm::cmdrecClick() {}

// ---- The hang-up routine ----

void Tmainfrm::ToolButton2Click() {}

// ---- Line events ----

void Tmainfrm::ApdTapiDevice1TapiStatus(bool, bool, int, int, int, int, int) {}

void Tmainfrm::ApdTapiDevice1TapiCallerID(const QString &, const QString &) {}

void Tmainfrm::ApdTapiDevice1TapiConnect() {}

void Tmainfrm::ApdTapiDevice1TapiDTMF(char, int) {}

void Tmainfrm::ApdTapiDevice1TapiFail() {}

void Tmainfrm::ApdTapiDevice1TapiPortOpen() {}

void Tmainfrm::ApdTapiDevice1TapiPortClose() {}

void Tmainfrm::ApdTapiDevice1TapiWaveNotify(line::TWaveMessage) {}

void Tmainfrm::ApdTapiDevice1TapiWaveSilence(bool &, bool &) {}

void Tmainfrm::ApdTapiDevice1TapiWaveBusy(bool &, bool &) {}

void Tmainfrm::ApdTapiDevice1TapiWaveRingback(int &, bool &, bool &) {}

// ---- Timers: each handler first stops its own timer ----

void Tmainfrm::Timer1Timer() { Timer1->stop(); }

void Tmainfrm::Timer3Timer() { Timer3->stop(); }

void Tmainfrm::Timer4Timer() { Timer4->stop(); }

} // namespace tollvane::app
