#include "platform/ApdException.h"

#include <array>
#include <cstring>

namespace tollvane {

EAPDException::EAPDException(int code, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
}

EAPDException::EAPDException(int code, const QString &message, const QString &detail)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_detail(detail)
{
}

namespace apd {
namespace {
// Service error texts, from -13801 upwards; nullptr where the table has no entry.
constexpr std::array<const char *, 86> kServiceMessages = {
    "Already allocated", "Bad device ID", "Bearer mode unavailable", nullptr, "Call unavailable",
    "Completion overrun", "Conference full", "Dial failed", "Dial failed, no dialtone", "Dial failed",
    "Dial failed", "Incompatible API version", "Incompatible EXT version", "INI file corrupt",
    "Resource in use", "Invalid address", "Invalid address ID", "Invalid address mode",
    "Invalid address state", "Invalid application handle", "Invalid Application name",
    "Invalid bearer mode", "Invalid call completion mode", "Invalid call handle", "Invalid call parameters",
    "Invalid call privilege", "Invalid call select", "Invalid call state", "Invalid call state list",
    "Invalid card", "Invalid completion ID", "Invalid conference call handle",
    "Invalid consultation call handle", "Invalid country code", "Invalid device class",
    "Invalid device handle", "Invalid dial params", "Invalid digit list", "Invalid digit mode",
    "Invalid digits", "Invalid ext version", "Invalid group ID", "Invalid line handle",
    "Invalid line state", "Invalid location", "Invalid media list", "Invalid media mode",
    "Invalid message ID", nullptr, "Invalid parameter", "Invalid park ID", "Invalid park mode",
    "Invalid pointer", "Invalid privilege select", "Invalid rate", "Invalid request mode",
    "Invalid terminal ID", "Invalid terminal mode", "Invalid timeout", "Invalid tone", "Invalid tone list",
    "Invalid tone mode", "Invalid transfer mode", "Line mapper failed", "No conference", "No device",
    "No driver", "No memory", "No request", "Not owner", "Not registered", "Operation failed",
    "Operation unavailable", "Rate unavailable", "Resource unavailable", "Request overrun",
    "Structure too small", "Target not found", "Target is self", "Uninitialized", "User info too big",
    "Reinit failed", "Address blocked", "Billing rejected", "Invalid feature", "No multiple instance",
};

struct CodeText {
    int code;
    const char *text;
};
constexpr CodeText kDeviceMessages[] = {
    {ecPortNotAssigned, "ComPort component not assigned"},
    {ecTapiBusy, "TAPI already open, dialing or answering"},
    {ecTapiNotSet, "TapiMode not set in TApdComPort"},
    {ecTapiNoSelect, "No TAPI device selected"},
    {ecTapiLoadFail, "Failed to find/load TAPI.DLL"},
    {ecTapiGetAddrFail, "Failed to get TAPI address"},
    {ecTapiUnexpected, "Unexpected TAPI error"},
    {ecTapiVoiceNotSupported, "TAPI device does not support voice extensions"},
    {ecTapiTranslateFail, "Unable to translate address"},
    {ecTapiWaveFail, "TAPI wave file error"},
    {ecTapiWaveReadError, "Unable to read wave file data"},
    {ecTapiWaveDeviceInUse, "Wave device in use"},
    {ecTapiWaveFileExists, "Wave file already exists"},
    {ecTapiWaveNoData, "No wave data available"},
    {ecFileNotFound, "File not found"},
};
} // namespace

QString errorMessage(int code)
{
    for (const CodeText &m : kDeviceMessages)
        if (m.code == code)
            return QString::fromLatin1(m.text);
    const int index = -code - 13801;
    if (index >= 0 && index < static_cast<int>(kServiceMessages.size()) && kServiceMessages[index])
        return QString::fromLatin1(kServiceMessages[index]);
    return {};
}

int serviceErrorCode(std::int32_t serviceError)
{
    return -(13800 + static_cast<int>(static_cast<std::uint32_t>(serviceError) & 0x7FFFFFFFu));
}

void raiseServiceError(std::int32_t serviceError)
{
    const int code = serviceErrorCode(serviceError);
    QString text = errorMessage(code);
    if (text.isEmpty()) // the system's message for the code, as the platform would give it
        text = QString::fromLocal8Bit(std::strerror(-code % 256)) + QStringLiteral(" (error %1)").arg(code);
    if (code == ecTapiCallUnavail)
        throw ETapiCallUnavail(code, text);
    throw ETapiException(code, text);
}

} // namespace apd
} // namespace tollvane
