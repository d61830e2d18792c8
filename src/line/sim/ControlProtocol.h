#pragma once

#include "line/sim/FarEnd.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The control socket's protocol: one JSON object per line in each direction.
// Requests carry "cmd"; replies carry "reply" and "ok" (with "error" when not ok);
// events carry "event". Parsing is strict: unknown commands or fields, wrong types,
// malformed numbers and out-of-range values are errors, never guesses.
namespace tollvane::line::sim::control {

constexpr int kMaxLineBytes = 4096;
constexpr int kMaxNumberLength = 32;
constexpr int kMaxNameLength = 64;
constexpr double kMaxStepSeconds = 3600.0;

struct StatusRequest {};
struct CallRequest {
    IncomingCallSpec spec;
    bool record = false;
    bool stream = false; // the far end makes its own audio ("audio") and hears ours frame by frame
};
struct AnswerRequest {
    RouteSpec route;
    bool record = false;
    bool stream = false;
};
struct KeysRequest {
    QString digits;
    bool inBand = false;
};
struct PlayRequest {
    QString file; // absolute path
};
struct ToneRequest {
    int hz = 0;
    double seconds = 0;
};
struct SilenceRequest {
    double seconds = 0;
};
struct NoiseRequest {
    double dbm0 = 0;
};
struct HangupRequest {};
struct PickupRequest {};
// A streaming far end's next audio (whole 20 ms frames); accepted without a reply.
struct AudioRequest {
    std::vector<std::int16_t> samples;
};
constexpr int kMaxAudioFrames = 10;

using Request = std::variant<StatusRequest, CallRequest, AnswerRequest, KeysRequest, PlayRequest, ToneRequest,
                             SilenceRequest, NoiseRequest, HangupRequest, AudioRequest, PickupRequest>;

struct Parsed {
    QString command; // "cmd" as given, for the reply (may be empty)
    std::optional<Request> request;
    QString error; // set when request is empty
};

Parsed parseRequest(const QByteArray &line);

// Checks shared by the parser and tollvane-phone's own argument checks.
bool validCallerNumber(const QString &number);
bool validRouteNumber(const QString &number);
bool validKeys(const QString &digits);
std::optional<CallerIdKind> callerIdKindFromName(const QString &name);
std::optional<FarMedia> farMediaFromName(const QString &name);

QByteArray encode(const QJsonObject &object); // compact, with the newline
QJsonObject replyOk(const QString &command);
QJsonObject replyError(const QString &command, const QString &error);
QJsonObject eventObject(const FarEvent &event);

} // namespace tollvane::line::sim::control
