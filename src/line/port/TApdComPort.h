#pragma once

#include "line/Component.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The serial port component beneath the line device and the fax engine. On a call the
// line device hands it the call's data channel (the communications handle the telephony
// service gives for "comm/datamodem"); opening the port then uses that handle instead of
// opening a serial device by number, and the port carries that call's data channel
// (DataLine: the call's audio, or the line itself after OpenPassthrough). Closing the
// port ends the channel.
namespace tollvane::line {

class DataLine;

enum TTapiMode { tmAuto, tmOn, tmOff };

// Hardware flow control options (HWFlowOptions is a set of them).
enum THWFlowOption : unsigned { hwfUseDTR = 1, hwfUseRTS = 2, hwfRequireDSR = 4, hwfRequireCTS = 8 };

// Handle values of TapiCommHandle.
constexpr std::int32_t kNoCommHandle = 0;
constexpr std::int32_t kInvalidCommHandle = -1; // all bits set: the service had none

// Raised when the port cannot be opened.
constexpr int ecPortOpenFailed = -1002;

class TApdComPort : public TApdComponent {
public:
    explicit TApdComPort(TComponentOwner *owner = nullptr);
    ~TApdComPort() override;

    TTapiMode TapiMode = tmAuto;
    bool AutoOpen = true;
    // Serial device by number (1-based, the order of serialPortDevices()), used when no
    // communications handle is set.
    int ComNumber = 0;
    // Name of the device the port runs on (the line device gives it the line's name).
    QString DeviceName;
    // From the telephony service; kNoCommHandle when none.
    std::int32_t TapiCommHandle = kNoCommHandle;
    // Serial settings the windows keep for the port: buffer sizes, hardware flow control
    // and the buffer marks at which it stops and resumes the sender. A call's data
    // channel has no serial line beneath it, so on a call they change nothing.
    int InSize = 4096;
    int OutSize = 4096;
    unsigned HWFlowOptions = 0;
    int BufferFull = 0;
    int BufferResume = 0;

    bool Open() const { return m_open; }
    // Opening fails (EAPDException ecPortOpenFailed) with an invalid handle or one that
    // names no data channel, or without a handle when ComNumber names no serial device
    // that can be opened.
    void SetOpen(bool open);
    // The data channel of the call the port is open on; null when closed or opened on
    // a serial device.
    const std::shared_ptr<DataLine> &Channel() const { return m_channel; }

    void FlushInBuffer() { m_in.clear(); }
    void FlushOutBuffer() { m_out.clear(); }
    qsizetype InBuffUsed() const { return m_in.size(); }
    qsizetype OutBuffUsed() const { return m_out.size(); }

    // Data for the port's buffers (the fax engine's port layer fills and drains them).
    void PutBlock(const QByteArray &data);
    void ReceiveBlock(const QByteArray &data);

private:
    bool m_open = false;
    std::shared_ptr<DataLine> m_channel;
    QByteArray m_in;
    QByteArray m_out;
};

// The settings a fax component linked to a port gives it, which both windows that own a
// port for fax keep: 8192-byte buffers each way, hardware flow control by RTS and CTS,
// the sender stopped when 7372 bytes wait and resumed at 819.
void applyFaxLinkSettings(TApdComPort &port);

} // namespace tollvane::line
