#pragma once

#include "line/service/CallAudio.h"
#include "line/service/LineTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A provider brings lines to the telephony service: the simulated exchange, a SIP
// account, or a scripted provider in tests. Providers register by name and declare
// what they can do; the service talks to them through this one interface.
namespace tollvane::line {

using ProviderCallId = std::uint32_t; // unique within one provider, never 0

namespace ProviderFeature {
constexpr std::uint32_t CallerId = 0x1;
constexpr std::uint32_t DigitsOutOfBand = 0x2;
constexpr std::uint32_t DigitsInBand = 0x4;
constexpr std::uint32_t Fax = 0x8;
constexpr std::uint32_t RingbackDetection = 0x10;
} // namespace ProviderFeature

struct ProviderLine {
    QString name; // the line name the device sees (device caps)
    std::uint32_t mediaModes = MediaMode::AutomatedVoice | MediaMode::DataModem | MediaMode::InteractiveVoice;
    std::uint32_t lineFeatures = LineFeature::MakeCall;
    std::uint32_t bearerModes = BearerMode::Voice | BearerMode::Passthrough;
    std::uint32_t features = 0; // ProviderFeature bits
};

// A line's standing with what it needs beyond the line itself: a SIP account's
// registration, or a line that could not start. The program shows it; the line device
// does not act on it (a line that registers again, or not yet, stays open and armed:
// no call can come meanwhile anyway).
enum class LineCondition { Registering, Registered, Refused, Unreachable, Unusable };

// What a provider reports. The service implements it; every method may be called
// from the provider's own thread and hands the event to the GUI thread as a posted
// event, in the order the calls were made.
class ProviderEvents {
public:
    virtual ~ProviderEvents() = default;
    // A new call appeared on `line` (incoming): state Offering with its media mode.
    virtual void callOffered(int line, ProviderCallId call, const CallInfo &info) = 0;
    // The line rings for `call`; `ringCount` counts from 1 for each call.
    virtual void ring(int line, ProviderCallId call, int ringCount) = 0;
    // `state` is one CallStateBit; `mode` e.g. the DisconnectMode for Disconnected.
    virtual void callState(ProviderCallId call, std::uint32_t state, std::uint32_t mode) = 0;
    // Call information changed; `changed` holds CallInfoStateBit bits.
    virtual void callInfo(ProviderCallId call, const CallInfo &info, std::uint32_t changed) = 0;
    // A touch-tone digit from the far end ("0"-"9", "*", "#", "A"-"D").
    virtual void digit(ProviderCallId call, char digit) = 0;
    // A line went out of service, came back, or was removed (LineDevStateBit).
    virtual void lineState(int line, std::uint32_t state) = 0;
    // The provider gained a line (index within this provider).
    virtual void lineCreated(int line) = 0;
    // The line's condition changed; `detail` says why in the provider's words (a
    // registrar's answer, an error), never a secret. Providers without one never call it,
    // and a receiver that shows none may leave it out.
    virtual void lineCondition(int /*line*/, LineCondition /*condition*/, const QString & /*detail*/) {}
};

class LineProvider {
public:
    virtual ~LineProvider() = default;
    virtual QString name() const = 0;
    virtual std::vector<ProviderLine> lines() const = 0;
    // Starts the provider (threads, sockets); events go to `events` until stop().
    virtual void start(ProviderEvents *events) = 0;
    virtual void stop() = 0;

    virtual LineResult openLine(int line, std::uint32_t mediaModes) = 0;
    virtual void closeLine(int line) = 0;
    // Places a call; returns the new call's id (> 0) or a negative ServiceError.
    // The dial string has been checked by the service.
    virtual std::int64_t makeCall(int line, const QString &dialString, const CallParams &params) = 0;
    virtual LineResult accept(ProviderCallId call) = 0;
    virtual LineResult answer(ProviderCallId call) = 0;
    virtual LineResult drop(ProviderCallId call) = 0;
    virtual LineResult setBearer(ProviderCallId call, std::uint32_t bearerMode) = 0;
    // Forget the call; no more events for it.
    virtual void release(ProviderCallId call) = 0;
    virtual LineResult monitorDigits(ProviderCallId call, std::uint32_t digitModes) = 0;
    // The call's audio, both directions; null when the call has none (yet). Once given,
    // the same CallAudio for the rest of the call (wave device ids are bound to it).
    // After moving frames the provider calls wakeConsumer() on it (see CallAudio.h).
    virtual std::shared_ptr<CallAudio> audio(ProviderCallId call) = 0;
};

} // namespace tollvane::line
