#pragma once

#include "line/service/CallAudio.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The far ends of the simulated exchange: the people (or test programs) on the other
// side of our subscriber line. A far end either calls our line or stands behind a
// number our line may dial; it then sends keys and audio and hears what our line sends.
namespace tollvane::line::sim {

using FarEndId = std::uint32_t; // never 0

enum class CallerIdKind { Number, Blocked, OutOfArea, Unknown, Unavailable, None };
enum class FarMedia { Voice, Interactive, Data, Fax };
enum class RouteKind { AfterRings, Busy, NoAnswer };

// A far end that calls our line.
struct IncomingCallSpec {
    QString number; // caller ID number (digits), used with CallerIdKind::Number
    QString name;   // caller ID name, may be empty
    CallerIdKind callerId = CallerIdKind::Number;
    FarMedia media = FarMedia::Voice;
};

// A real exchange takes a moment after the last digit before the far end rings (call
// set-up), and our line hears silence meanwhile. The default lets the program's
// listening, which starts a second or more after dialling and judges no tone in its
// first three seconds, hear the first ringback.
inline constexpr int kDefaultSetupDelayMs = 4000;
inline constexpr int kMaxSetupDelayMs = 30000;

// A far end behind a number our line may dial.
struct RouteSpec {
    QString number; // digits, "*" and "#"
    RouteKind kind = RouteKind::AfterRings;
    int rings = 1; // for AfterRings: ringback tones our line hears before the answer
    int setupDelayMs = kDefaultSetupDelayMs; // silence before the ringback (or busy) tone
};

// What happens to a far end. Delivered on the exchange's thread, in order.
struct FarEvent {
    enum class Kind {
        Ringing,      // incoming: our line rang (`count`)
        Offered,      // incoming: our line's telephony saw the call
        Dialled,      // route: our line dialled this far end (`text` = number)
        Ringback,     // route: our line hears a ringback tone (`count`)
        Answered,     // the call is through (our line answered, or this far end did)
        LineBusy,     // incoming: our line was busy, the call did not go through
        HungUp,       // the call is over; `byFarEnd` says who ended it
        HeardDigit,   // a touch-tone digit our line sent in band (`digit`)
        HeardSound,   // our line's audio turned to sound (`level` dBm0)
        HeardSilence, // our line's audio turned quiet
        StepDone,     // a queued step finished (`count` = its step id)
    };
    FarEvent(Kind k) : kind(k) {} // NOLINT: implicit, so {Kind::X} reads as an event
    Kind kind;
    int count = 0;
    char digit = 0;
    bool byFarEnd = false;
    double level = 0.0;
    QString text;
};

class FarEndListener {
public:
    virtual ~FarEndListener() = default;
    // Called on the exchange thread with the exchange locked: hand the event on
    // (queue, post) and never call back into the exchange from here.
    virtual void farEvent(const FarEvent &event) = 0;
    // What our line sent this far end, frame by frame, once the call is through;
    // only when the far end asked to record.
    virtual void heard(const AudioFrame &) {}
};

// A snapshot for status reports.
struct ExchangeStatus {
    struct Line {
        QString name;
        QString state; // "closed", "idle", "ringing", "dialing", "connected"
    };
    struct Call {
        std::uint32_t id = 0;
        QString direction; // "in" or "out"
        QString number;
        QString state; // "offering", "accepted", "dialing", "ringback", "busy", "connected", "far-hung-up",
                       // "ended"
    };
    std::vector<Line> lines;
    std::vector<Call> calls;
};

} // namespace tollvane::line::sim
