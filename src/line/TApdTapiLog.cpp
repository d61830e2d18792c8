#include "line/TApdTapiLog.h"

#include "line/TApdCustomTapiDevice.h"
#include "platform/DateTimeFormat.h"
#include "platform/Gbk.h"

#include <QFile>

namespace tollvane::line {

TApdTapiLog::TApdTapiLog(TComponentOwner *owner) : TApdComponent(owner)
{
    InsertIntoOwner();
}

TApdTapiLog::~TApdTapiLog()
{
    RemoveFromOwner();
    if (m_device)
        m_device->SetTapiLog(nullptr);
}

void TApdTapiLog::SetTapiDevice(TApdCustomTapiDevice *device)
{
    if (device == m_device)
        return;
    if (device)
        device->SetTapiLog(this); // sets m_device through the device's setter
    else if (m_device)
        m_device->SetTapiLog(nullptr);
}

void TApdTapiLog::Notification(TApdComponent *component, TOperation operation)
{
    if (operation == TOperation::opRemove && component == m_device)
        m_device = nullptr;
}

QString TApdTapiLog::LogText(TTapiLogCode code, const QString &number)
{
    switch (code) {
    case ltapiCallStart:
        return QStringLiteral("call started");
    case ltapiCallFinish:
        return QStringLiteral("call finished\r\n");
    case ltapiDial:
        return QStringLiteral("  dialing ") + number;
    case ltapiAccept:
        return QStringLiteral("  accepting");
    case ltapiAnswer:
        return QStringLiteral("  answering");
    case ltapiConnect:
        return QStringLiteral("  connected");
    case ltapiCancel:
        return QStringLiteral("  cancelled");
    case ltapiDrop:
        return QStringLiteral("  dropped");
    case ltapiBusy:
        return QStringLiteral("  busy");
    case ltapiDialFail:
        return QStringLiteral("  dial failed");
    case ltapiReceivedDigit:
        return QStringLiteral("  received digit");
    default:
        return {};
    }
}

QString TApdTapiLog::DefaultDateTimeText(const QDateTime &when)
{
    return datetime::shortDateLongTime(when);
}

void TApdTapiLog::UpdateLog(TTapiLogCode code)
{
    if (TapiHistoryName.isEmpty())
        return;
    const QString text = LogText(code, m_device ? m_device->Number() : QString());
    if (text.isEmpty())
        return;
    QFile file(TapiHistoryName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(file.errorString().toStdString());
    // The history is a Windows-style text file: GBK, CRLF line ends.
    const QByteArray line =
        gbk::encode(DateTimeText(Clock()) + QStringLiteral(" : ") + text + QStringLiteral("\r\n"));
    if (file.write(line) != line.size() || !file.flush())
        throw EInOutError(file.errorString().toStdString());
}

} // namespace tollvane::line
