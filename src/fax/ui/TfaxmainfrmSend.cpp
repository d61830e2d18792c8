// Sending the shown file: the viewer's "发送", the send window's buttons and the send
// component's events.
#include "fax/ui/Tfaxmainfrm.h"

#include "fax/engine/TApdSendFax.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "line/port/TApdComPort.h"
#include "line/voice/TApdTapiDevice.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace tollvane::fax::ui {

void Tfaxmainfrm::connectSending()
{
    m_sendFax = std::make_unique<fax::TApdSendFax>(this);
    ApdSendFax1 = m_sendFax.get();
    ApdSendFax1->FaxClass = fax::fcClass1;
    ApdSendFax1->ModemInit = QStringLiteral("ATE1Q0V1X4S0=0S2=43");
    ApdSendFax1->ComPort = ApdComPort1;
    ApdSendFax1->FaxFileExt = QStringLiteral("fax");
    ApdSendFax1->DialAttempts = 1;
    ApdSendFax1->EnhTextEnabled = false;
    ApdSendFax1->OnFaxStatus = [this](auto *, bool, bool) { ApdSendFax1FaxStatus(); };
    ApdSendFax1->OnFaxLog = [this](auto *, fax::TFaxLogCode LogCode) { ApdSendFax1FaxLog(LogCode); };
    ApdSendFax1->OnFaxError = [this](auto *, int ErrorCode) { ApdSendFax1FaxError(ErrorCode); };
    ApdSendFax1->OnFaxFinish = [this](auto *, int ErrorCode) { ApdSendFax1FaxFinish(ErrorCode); };
}

void Tfaxmainfrm::SendClick()
{
    if (FaxViewer1->FileName().isEmpty() || !m_sendWindow)
        return;
    MoveWhenSent = ComboBox1->currentIndex() == fbUnsent;
    SendingFile = FaxViewer1->FileName();
    ApdSendFax1->FaxFile = SendingFile;
    m_sendWindow->show();
    m_sendWindow->raise();
    m_sendWindow->activateWindow();
}

void Tfaxmainfrm::faxsendButton1Click()
{
    m_sendWindow->Button1->setEnabled(false);
    ApdSendFax1->SetStationID(m_sendWindow->Edit2->text());
    ApdSendFax1->PhoneNumber = m_sendWindow->Edit1->text();
    // LineTask stays 0: the port that opens is the send's.
    ApdTapiDevice1->OpenPassthrough();
}

void Tfaxmainfrm::startSending()
{
    ignoringErrors([this] { ApdSendFax1->StartSend(); });
}

void Tfaxmainfrm::ApdSendFax1FaxStatus()
{
    if (!m_sendWindow)
        return;
    m_sendWindow->Label4->setText(QString::number(ApdSendFax1->PagesInJob()));
    // Before a page's size is known there is nothing to show; the labels keep their values.
    if (ApdSendFax1->PageBytesTotal() <= 0)
        return;
    m_sendWindow->Label5->setText(QString::number(ApdSendFax1->PageInProgress()));
    m_sendWindow->ProgressBar1->setValue(
        int(std::lround(double(ApdSendFax1->PageBytesSent()) / double(ApdSendFax1->PageBytesTotal()) * 100)));
}

void Tfaxmainfrm::ApdSendFax1FaxLog(int LogCode)
{
    if (LogCode != fax::lfaxTransmitOk)
        return;
    setStatus(QStringLiteral("传真发送完毕！"));
    if (!MoveWhenSent)
        return;
    // A file of that name already in the sent box keeps this one where it is.
    QFile::rename(SendingFile, BoxFolder(fbSent) + QFileInfo(SendingFile).fileName());
    ComboBox1Click();
}

void Tfaxmainfrm::ApdSendFax1FaxError(int)
{
    ignoringErrors([this] { ApdTapiDevice1->CancelCall(); });
    LineTask = 0;
    Timer2->start();
}

void Tfaxmainfrm::ApdSendFax1FaxFinish(int)
{
    ApdTapiDevice1->CancelCall();
    LineTask = 0;
    Timer2->start();
}

void Tfaxmainfrm::faxsendButton2Click()
{
    ignoringErrors([this] {
        ApdSendFax1->CancelFax();
        ApdTapiDevice1->CancelCall();
    });
}

} // namespace tollvane::fax::ui
