// The line device's and the fax receive component's events, assigned to the main
// window's handlers (MainWindowAnswering.cpp, MainWindowOutgoing.cpp,
// MainWindowCallerId.cpp); each handler runs through the device's guard.
#include "app/MainWindow.h"

#include "fax/engine/TApdReceiveFax.h"
#include "line/voice/TApdTapiDevice.h"

#include <QTimer>

namespace tollvane::app {

void Tmainfrm::connectCallConsole()
{
    // The fax receive component on the line device's port, as the voice menu's "2"
    // and the caller-ID window's "传真" use it.
    m_receiveFax = std::make_shared<fax::TApdReceiveFax>(this);
    ApdReceiveFax1 = m_receiveFax.get();
    ApdReceiveFax1->ComPort = ApdComPort1;
    ApdReceiveFax1->FaxClass = fax::fcClass1;
    ApdReceiveFax1->DestinationDir = QStringLiteral("FAXs");
    ApdReceiveFax1->FaxFileExt = QStringLiteral("FAX");
    ApdReceiveFax1->FaxNameMode = fax::fnMonthDay;
    ApdReceiveFax1->OneFax = true;
    ApdReceiveFax1->OnFaxLog = [this](fax::TApdAbstractFax *, fax::TFaxLogCode LogCode) {
        ApdReceiveFax1FaxLog(LogCode);
    };
    ApdReceiveFax1->OnFaxFinish = [this](fax::TApdAbstractFax *, int ErrorCode) {
        ApdReceiveFax1FaxFinish(ErrorCode);
    };
    ApdReceiveFax1->OnFaxError = [this](fax::TApdAbstractFax *, int ErrorCode) {
        ApdReceiveFax1FaxFinish(ErrorCode);
    };
    ApdReceiveFax1->OnFaxPage = [this](fax::TApdAbstractFax *, int Page) { ApdReceiveFax1FaxPage(Page); };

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
    attachFailHandler();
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
    d->OnTapiWaveRingback = [this](line::TApdTapiDevice *, int &RingbackTimes, bool &StopRecording,
                                   bool &Hangup) {
        ApdTapiDevice1TapiWaveRingback(RingbackTimes, StopRecording, Hangup);
    };
}

void Tmainfrm::attachFailHandler()
{
    ApdTapiDevice1->OnTapiFail = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiFail(); };
}

} // namespace tollvane::app
