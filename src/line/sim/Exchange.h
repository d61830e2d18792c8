#pragma once

#include "line/service/LineProvider.h"
#include "line/sim/FarEnd.h"

#include <map>
#include <memory>

// The simulated exchange itself: our subscriber line, the far ends, the calls between
// them and their audio, advanced one 20 ms frame at a time by tick(). It has no thread
// and no clock of its own, so tests can run hours of calls in milliseconds; SimProvider
// gives it a real-time thread and a lock.
namespace tollvane::line::sim {

constexpr int kFrameMs = 20;

class Exchange {
public:
    explicit Exchange(QString lineName);
    ~Exchange();
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

    void setEvents(ProviderEvents *events) { m_events = events; }
    ProviderLine line() const;

    // Our line, as the telephony service sees it.
    LineResult openLine(int line, std::uint32_t mediaModes);
    void closeLine(int line);
    std::int64_t makeCall(int line, const QString &dialString, const CallParams &params);
    LineResult accept(ProviderCallId call);
    LineResult answer(ProviderCallId call);
    LineResult drop(ProviderCallId call);
    LineResult setBearer(ProviderCallId call, std::uint32_t bearerMode);
    void release(ProviderCallId call);
    LineResult monitorDigits(ProviderCallId call, std::uint32_t digitModes);
    std::shared_ptr<CallAudio> audio(ProviderCallId call);

    // The far ends. Every id-taking call returns false for an unknown far end.
    FarEndId callIn(const IncomingCallSpec &spec, std::shared_ptr<FarEndListener> listener, bool record);
    // 0 when the number is already taken by another far end.
    FarEndId addRoute(const RouteSpec &spec, std::shared_ptr<FarEndListener> listener, bool record);
    // Steps, run in order once the call is through; each reports StepDone with `step`.
    bool sendKeys(FarEndId farEnd, const QString &digits, bool inBand, int step);
    bool play(FarEndId farEnd, std::vector<std::int16_t> samples, int step);
    bool tone(FarEndId farEnd, int hz, double seconds, int step);
    bool silence(FarEndId farEnd, double seconds, int step);
    // Line noise heard by our line from now on; below -90 dBm0 turns it off.
    bool noise(FarEndId farEnd, double dbm0);
    // Audio the far end makes itself as the call goes (a fax machine, a modem), mixed
    // into what our line hears, 20 ms per frame in the order given.
    bool stream(FarEndId farEnd, const std::int16_t *samples, int count);
    // A number that rings until its far end picks up (RouteKind::NoAnswer, a modem
    // told ATA) answers our line's call now; false when no call rings there.
    bool pickUp(FarEndId farEnd);
    bool hangUp(FarEndId farEnd);
    // Hangs up and forgets the far end (its client went away).
    void remove(FarEndId farEnd);

    ExchangeStatus status() const;
    // True while some call needs the clock (ringing, dialling, connected).
    bool active() const;
    // Advances the exchange by one 20 ms frame.
    void tick();
    std::int64_t nowMs() const { return m_nowMs; }

    // The dial-string characters the exchange accepts.
    static bool validDialString(const QString &dialString);

private:
    struct Segment;
    struct Far;
    struct Call;

    Call *findCall(ProviderCallId id);
    Far *findFar(FarEndId id);
    void emitFar(Far &far, const FarEvent &event);
    void tickIncoming(Call &call);
    void tickDialing(Call &call);
    void connectOutgoing(Call &call);
    void tickAudio(Call &call);
    void produceFarAudio(Far &far, Call &call, std::int16_t *out);
    void hearOurLine(Far &far, const AudioFrame &frame);
    void detachFar(Call &call, bool byFarEnd);
    void endAudio(Call &call);
    bool lineBusy(int line) const;
    bool queueSegment(FarEndId farEnd, std::unique_ptr<Segment> segment);

    QString m_lineName;
    ProviderEvents *m_events = nullptr;
    bool m_lineOpen = false;
    std::uint32_t m_lineMedia = 0;
    std::int64_t m_nowMs = 0;
    ProviderCallId m_nextCall = 1;
    FarEndId m_nextFar = 1;
    std::map<ProviderCallId, std::unique_ptr<Call>> m_calls;
    std::map<FarEndId, std::unique_ptr<Far>> m_fars;
};

} // namespace tollvane::line::sim
