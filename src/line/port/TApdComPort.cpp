#include "line/port/TApdComPort.h"

#include "line/DeviceRegistry.h"
#include "line/TApdCustomTapiDevice.h"
#include "line/port/SerialPorts.h"
#include "line/service/DataLine.h"
#include "platform/ApdException.h"

namespace tollvane::line {

TApdComPort::TApdComPort(TComponentOwner *owner) : TApdComponent(owner)
{
    InsertIntoOwner();
}

TApdComPort::~TApdComPort()
{
    RemoveFromOwner();
    // A device may have been given this port by hand from another window, or its owner
    // may already be gone: no device may keep a link to a destroyed port.
    for (TApdCustomTapiDevice *device : deviceRegistry())
        if (device->ComPort() == this)
            device->SetComPort(nullptr);
}

void TApdComPort::SetOpen(bool open)
{
    if (open == m_open)
        return;
    if (!open) {
        m_open = false;
        m_in.clear();
        m_out.clear();
        // The channel ends with the port: whoever runs on it hears Closed.
        if (std::shared_ptr<DataLine> channel = std::move(m_channel))
            channel->close();
        return;
    }
    if (TapiCommHandle == kInvalidCommHandle)
        throw EAPDException(ecPortOpenFailed,
                            QStringLiteral("Unable to open port: no data channel on the call"));
    if (TapiCommHandle != kNoCommHandle) {
        std::shared_ptr<DataLine> channel = dataLine(TapiCommHandle);
        if (!channel || channel->closed())
            throw EAPDException(ecPortOpenFailed,
                                QStringLiteral("Unable to open port: no data channel on the call"));
        m_channel = std::move(channel);
    } else {
        const QStringList ports = serialPortDevices();
        if (ComNumber < 1 || ComNumber > ports.size() || !canOpenSerialPort(ports.at(ComNumber - 1)))
            throw EAPDException(ecPortOpenFailed, QStringLiteral("Unable to open port COM%1").arg(ComNumber));
    }
    m_open = true;
}

void TApdComPort::PutBlock(const QByteArray &data)
{
    if (m_open)
        m_out.append(data);
}

void TApdComPort::ReceiveBlock(const QByteArray &data)
{
    if (m_open)
        m_in.append(data);
}

void applyFaxLinkSettings(TApdComPort &port)
{
    port.InSize = 8192;
    port.OutSize = 8192;
    port.HWFlowOptions = hwfUseRTS | hwfRequireCTS;
    port.BufferFull = 7372;
    port.BufferResume = 819;
}

} // namespace tollvane::line
