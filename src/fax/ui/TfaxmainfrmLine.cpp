// Receiving, hanging up, the end of a fax call and handing the line back.
#include "fax/ui/Tfaxmainfrm.h"

#include "fax/engine/TApdReceiveFax.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/MessagePump.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tollvane::fax::ui {

void Tfaxmainfrm::ToolButton10Click()
{
    ignoringErrors([this] { ApdTapiDevice1->CancelCall(); });
    waitUntil([this] { return ApdTapiDevice1->CallState() == 0; }, UINT32_MAX);
    if (ApdTapiDevice1->SelectedDevice().isEmpty()) {
        Beep();
        return;
    }
    LineTask = 1;
    ApdTapiDevice1->OpenPassthrough();
    ToolButton10->setEnabled(false);
    setStatus(QStringLiteral("接收准备中……"));
}

void Tfaxmainfrm::ApdTapiDevice1TapiPortOpen()
{
    if (LineTask == 1)
        ignoringErrors([this] { ApdReceiveFax1->StartReceive(); });
    else
        startSending();
}

void Tfaxmainfrm::ApdReceiveFax1FaxAccept(bool &)
{
    Panel3->show();
    Timer1->start();
    setStatus(QStringLiteral("收到传真信号，正在接收……"));
}

void Tfaxmainfrm::ApdReceiveFax1FaxLog(int LogCode)
{
    if (LogCode != fax::lfaxReceiveOk)
        return;
    // The bar stops only here: after a failed reception it keeps going until a good one.
    Panel3->hide();
    Timer1->stop();
    setStatus(QStringLiteral("传真接收完成！"));
}

void Tfaxmainfrm::ApdReceiveFax1FaxFinish(int)
{
    setStatus(QStringLiteral("传真接收状态关闭！"));
    ApdTapiDevice1->CancelCall();
    LineTask = 0;
    Timer2->start();
}

void Tfaxmainfrm::ApdReceiveFax1FaxError(int)
{
    setStatus(QStringLiteral("接收传真发生错误，检查MODEM是否支持传真！"));
    hangUp();
    LineTask = 0;
    Timer2->start();
}

void Tfaxmainfrm::Timer1Timer()
{
    if (Shape1->width() != Panel3->width())
        Shape1->resize(Panel3->width(), Panel3->height());
    if (Shape1->x() >= Panel3->width())
        Shape1->move(-Shape1->width(), Shape1->y());
    Shape1->move(Shape1->x() + 10, Shape1->y());
}

void Tfaxmainfrm::hangUp()
{
    ignoringErrors([this] {
        if (LineTask == 1)
            ApdReceiveFax1->CancelFax();
        ApdTapiDevice1->CancelCall();
    });
}

void Tfaxmainfrm::ToolButton15Click()
{
    hangUp();
}

void Tfaxmainfrm::ApdTapiDevice1TapiPortClose()
{
    ToolButton10->setEnabled(true);
    if (m_sendWindow)
        m_sendWindow->Button1->setEnabled(true);
    ignoringErrors([this] { ApdTapiDevice1->CancelCall(); });
}

void Tfaxmainfrm::ApdTapiDevice1TapiFail()
{
    LineTask = 0;
    Timer2->start();
}

void Tfaxmainfrm::Timer2Timer()
{
    Timer2->stop();
    waitUntil([this] { return ApdTapiDevice1->CallState() == 0; }, UINT32_MAX);
    LineTask = 0;
    setStatus(QStringLiteral("传真空闲中！"));
}

void Tfaxmainfrm::ToolButton16Click()
{
    ApdReceiveFax1->CancelFax();
    ApdTapiDevice1->CancelCall();
    close();
    if (m_mainLine) {
        m_mainLine->SetEnableVoice(true);
        m_mainLine->AutoAnswer();
    }
    if (m_mainWindow) {
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
}

} // namespace tollvane::fax::ui
