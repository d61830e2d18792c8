#pragma once

#include <QString>

#include <cstdint>

struct sip_msg;

// What the SIP headers of a call tell the telephony service.
namespace tollvane::line::sip {

struct CallerId {
    QString number;          // the user part of the caller's URI
    QString name;            // the display name, unquoted
    std::uint32_t flags = 0; // CallerIdFlag bits
};

// Caller ID of an INVITE: P-Asserted-Identity when present and readable, else From.
// An anonymous caller (user or host "anonymous", RFC 3323 "Privacy: id") is Blocked;
// a URI without a user part gives Unknown.
CallerId callerIdOf(const sip_msg *msg);

// The user part a dial string becomes: the digits, "*" and "#" (escaped as %23), the
// pause, wait, flash, pulse/tone and separator characters left out.
QString dialledUser(const QString &dialString);

// The DTMF digit of a SIP INFO body (application/dtmf-relay "Signal=5", or
// application/dtmf "5"); 0 when there is none.
char infoDigit(const QByteArray &contentType, const QByteArray &body);

} // namespace tollvane::line::sip
