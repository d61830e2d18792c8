#pragma once

#include "line/service/ProviderRegistry.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

// One SIP line as telephony.ini describes it. A section with `provider=sip`:
//     [office]
//     provider=sip
//     name=Office line            ; the line name the program shows (default: the section)
//     registrar=sip:pbx.example.org:5060   ; empty: no registration, direct calls only
//     user=2001                    ; the account (user part of our address)
//     authuser=2001                ; digest user name, default `user`
//     password=...                 ; digest password; never logged or shown
//     domain=pbx.example.org       ; where dialled numbers go, default the registrar's host
//     address=192.168.1.20         ; local address to bind, default the default route's
//     port=5060                    ; local SIP port (`localport` is taken too)
//     transport=udp                ; udp or tcp
//     codecs=PCMU,PCMA             ; offered and accepted, in order of preference
//     outboundproxy=sip:proxy.example.org
//     expires=600                  ; registration lifetime in seconds (default 600, or 120
//                                  ; once the registrar shows we are behind a NAT)
//     rtpports=16384-32767         ; the RTP port range
//     stun=stun.example.org:3478   ; a STUN server: each call's media address is the one
//                                  ; it sees (behind a NAT), default port 3478
// Because the file holds a password it must not be readable by group or others.
namespace tollvane::line::sip {

enum class Transport { Udp, Tcp };

struct SipLineConfig {
    QString name = QStringLiteral("SIP line");
    QString registrar; // "sip:host[:port]" or empty
    QString user = QStringLiteral("tollvane");
    QString authUser;
    QString password;
    QString domain; // host[:port] dialled numbers are sent to
    QString address;
    std::uint16_t port = 5060;
    Transport transport = Transport::Udp;
    std::vector<int> codecs{0, 8}; // RTP payload types: 0 PCMU, 8 PCMA
    QString outboundProxy;         // "sip:host[:port]" or empty
    std::uint32_t expires = 0;     // 0: not set, the registration's default
    std::uint16_t rtpMin = 16384;
    std::uint16_t rtpMax = 32767;
    QString stun; // "host[:port]" of a STUN server, or empty
    // Where these settings came from: the line takes new account settings from there
    // while it runs (empty: it does not look).
    QString settingsFile;
    QString section;
};

// A setting that cannot be used; the text names the section and the key, never a value
// that could be the password.
class SipConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the keys of one section. Throws SipConfigError.
SipLineConfig parseSipLine(const ProviderConfig &config);

// Refuses a file that group or others may read (or that cannot be checked).
// Throws SipConfigError with the file name and its mode.
void checkPrivateFile(const QString &path);

// "sip:host:port" from "host:port", "sip:host" or "sips:..."; empty stays empty.
QString normalizeSipUri(const QString &text);
// The host[:port] of a SIP URI ("sip:user@host:5060;transport=tcp" -> "host:5060").
QString hostPortOf(const QString &uri);

} // namespace tollvane::line::sip
