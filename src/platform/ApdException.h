#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// The line device's exception family: a negative numeric code and an English message.
namespace tollvane {

class EAPDException : public std::runtime_error {
public:
    EAPDException(int code, const QString &message);
    // `detail`: what the user should know besides the message (shown beneath it in the
    // error report); the message itself stays the table's text.
    EAPDException(int code, const QString &message, const QString &detail);
    int code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }
    const QString &detail() const noexcept { return m_detail; }

private:
    int m_code;
    QString m_message;
    QString m_detail;
};

#define TOLLVANE_APD_EXCEPTION(Name, Base)                                                         \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };

TOLLVANE_APD_EXCEPTION(EPortNotAssigned, EAPDException)
TOLLVANE_APD_EXCEPTION(ETapiException, EAPDException)
TOLLVANE_APD_EXCEPTION(ETapiBusy, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiNotSet, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiNoSelect, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiLoadFail, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiGetAddrFail, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiUnexpected, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiVoiceNotSupported, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiTranslateFail, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiCallUnavail, ETapiException)
TOLLVANE_APD_EXCEPTION(ETapiWaveFail, ETapiException)

#undef TOLLVANE_APD_EXCEPTION

// Codes and texts.
namespace apd {
constexpr int ecPortNotAssigned = -1005;
constexpr int ecTapiBusy = -13928;
constexpr int ecTapiNotSet = -13929;
constexpr int ecTapiNoSelect = -13930;
constexpr int ecTapiLoadFail = -13931;
constexpr int ecTapiGetAddrFail = -13932;
constexpr int ecTapiUnexpected = -13934;
constexpr int ecTapiVoiceNotSupported = -13935;
constexpr int ecTapiWaveFail = -13936;
constexpr int ecTapiWaveReadError = -13940;
constexpr int ecTapiTranslateFail = -13942;
constexpr int ecTapiWaveDeviceInUse = -13943;
constexpr int ecTapiWaveFileExists = -13944;
constexpr int ecTapiWaveNoData = -13945;
constexpr int ecTapiCallUnavail = -13805;
constexpr int ecFileNotFound = -2;

// The message of a line-device error code, or an empty string when the table has none.
QString errorMessage(int code);

// The code a (negative) telephony service error E is raised with: -(13800 + (E & 7FFFFFFF)).
int serviceErrorCode(std::int32_t serviceError);

// Raises the service error E as ETapiException with its code and message (the
// system message for the code where the table has none). E = 80000005 raises ETapiCallUnavail.
[[noreturn]] void raiseServiceError(std::int32_t serviceError);
} // namespace apd

} // namespace tollvane
