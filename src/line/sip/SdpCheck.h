#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The far end's media address, read from its SDP before any of it is used. libre's SDP
// decoder takes the port modulo 65536 and accepts an unspecified address, so the
// audio line is checked here from the text itself.
namespace tollvane::line::sip {

struct SdpMedia {
    bool ok = false;
    QString error;   // why the offer or answer is refused (ok false)
    QString address; // the connection address for the audio (media level over session level)
    std::uint16_t port = 0;
};

// The first "m=audio" line with its connection address. Refused: no audio line, a port
// that is not a number from 1 to 65535, no connection address, an address that is not
// an IP literal, or the unspecified address (0.0.0.0, ::).
SdpMedia checkSdpAudio(const QByteArray &sdp);

} // namespace tollvane::line::sip
