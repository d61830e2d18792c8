#pragma once

#include "line/service/LineProvider.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A line provider for fast component tests: no threads, no timers, no real time.
//
// The test drives it: offer a call, ring it, deliver caller ID, change call states,
// send digits, push audio. Each of these calls the service's ProviderEvents at once,
// from the test's (GUI) thread; the service turns them into line messages that reach
// the application's callback through the event loop, exactly as with a real provider.
// So after driving it, let the event loop run (waitUntil / Delay / processEvents).
//
// It also records what the service asked of it (requests(), ops()) and can fail the
// next request of a kind with a given error (failNext).
//
// Typical incoming call:
//     auto provider = std::make_unique<ScriptedProvider>();
//     ScriptedProvider *line = provider.get();
//     ... install a TelephonyService holding it, open the line with owner privilege ...
//     ProviderCallId call = line->offerCall(0, MediaMode::AutomatedVoice | MediaMode::DataModem,
//                                           ScriptedProvider::callerId(CallerIdFlag::Address, "5551234"));
//     line->ring(call, 2);          // ring reports with counts 1 and 2
//     ... the device answers; answer() reports Connected by itself (see autoStates)
//     line->sendDigits(call, "1#");
//     line->pushAudio(call, samples); // into the call's fromLine queue, instantly
//     line->hangUp(call);           // Disconnected, mode Normal
//
// Default reactions (autoStates, on by default; setAutoStates(false) to drive every
// state by hand): accept -> Accepted, answer -> Connected, drop -> Idle, and a
// makeCall -> Connected right away (as a voice modem reports it when dialling ends).
//
// Audio: every call has a CallAudio from the start. pushAudio() puts samples into
// fromLine as 20 ms frames (the last one padded with silence) and wakes the wave
// devices. What wave output puts into toLine is taken at once while autoSend is on
// (the default; frames are counted in framesSent as a real provider would after
// sending them) and collected in sentAudio(); with autoSend off, frames stay queued
// until sendQueued() takes them, which lets a test see a block that is not yet done.
namespace tollvane::line::testing {

class ScriptedProvider : public LineProvider {
public:
    enum class Op { OpenLine, MakeCall, Accept, Answer, Drop, SetBearer, MonitorDigits };

    // One request the service made, in order.
    struct Request {
        Op op;
        int line = -1;           // OpenLine, MakeCall, CloseLine
        ProviderCallId call = 0; // call operations
        QString dialString;      // MakeCall
        CallParams params;       // MakeCall
        std::uint32_t value = 0; // OpenLine media modes, SetBearer bearer, MonitorDigits modes
    };

    // One line, defaultLine().
    ScriptedProvider();
    explicit ScriptedProvider(std::vector<ProviderLine> lines, QString name = QStringLiteral("scripted"));
    ~ScriptedProvider() override;

    // A line that can do everything the line device asks for.
    static ProviderLine defaultLine(const QString &name = QStringLiteral("Scripted Line 1"));
    // Call info carrying caller ID, for offerCall.
    static CallInfo callerId(std::uint32_t flags, const QString &number = {}, const QString &name = {});

    // --- LineProvider
    QString name() const override;
    std::vector<ProviderLine> lines() const override;
    void start(ProviderEvents *events) override;
    void stop() override;
    LineResult openLine(int line, std::uint32_t mediaModes) override;
    void closeLine(int line) override;
    std::int64_t makeCall(int line, const QString &dialString, const CallParams &params) override;
    LineResult accept(ProviderCallId call) override;
    LineResult answer(ProviderCallId call) override;
    LineResult drop(ProviderCallId call) override;
    LineResult setBearer(ProviderCallId call, std::uint32_t bearerMode) override;
    void release(ProviderCallId call) override;
    LineResult monitorDigits(ProviderCallId call, std::uint32_t digitModes) override;
    std::shared_ptr<CallAudio> audio(ProviderCallId call) override;

    // --- driving it (each emits at once; the service delivers through the event loop)
    // An incoming call in state Offering. `info.mediaMode` is overwritten by `mediaMode`;
    // caller-ID fields in `info` are part of the offered call's info (no CallInfo event).
    ProviderCallId offerCall(int line = 0,
                             std::uint32_t mediaMode = MediaMode::AutomatedVoice | MediaMode::DataModem,
                             CallInfo info = {});
    // `times` ring reports; the count goes on from the call's previous rings (1, 2, ...).
    void ring(ProviderCallId call, int times = 1);
    // Caller ID arriving later (between rings): updates the call's info and reports a
    // CallInfo change with the caller-ID bit.
    void sendCallerId(ProviderCallId call, std::uint32_t flags, const QString &number = {},
                      const QString &name = {});
    void setState(ProviderCallId call, std::uint32_t state, std::uint32_t mode = 0);
    void connect(ProviderCallId call) { setState(call, CallStateBit::Connected); }
    void busy(ProviderCallId call) { setState(call, CallStateBit::Busy); }
    void hangUp(ProviderCallId call, std::uint32_t mode = DisconnectMode::Normal)
    {
        setState(call, CallStateBit::Disconnected, mode);
    }
    void idle(ProviderCallId call) { setState(call, CallStateBit::Idle); }
    // Out-of-band digits, one digit event each.
    void sendDigits(ProviderCallId call, const QString &digits);
    void setLineState(int line, std::uint32_t state);
    void setCondition(int line, LineCondition condition, const QString &detail = {});
    // A new line (after start): reported as lineCreated with its index.
    int addLine(const ProviderLine &line);

    // The next request of kind `op` fails with `error` (a negative ServiceError);
    // later ones succeed again.
    void failNext(Op op, LineResult error);
    void setAutoStates(bool on) { m_autoStates = on; }

    // --- audio
    // Samples at 8000/s into the call's fromLine, as 20 ms frames; wakes the wave input.
    void pushAudio(ProviderCallId call, const std::vector<std::int16_t> &samples);
    void pushSilence(ProviderCallId call, int frames);
    // Frames pushed that the wave input has not taken yet.
    std::size_t queuedFromLine(ProviderCallId call) const;
    void setAutoSend(bool on) { m_autoSend = on; }
    // Takes up to `maxFrames` queued toLine frames (all by default) as sent; returns the
    // number taken. Wakes the wave output.
    int sendQueued(ProviderCallId call, int maxFrames = -1);
    // Everything taken from the call's toLine so far, in order.
    std::vector<std::int16_t> sentAudio(ProviderCallId call) const;

    // --- what the service asked
    const std::vector<Request> &requests() const { return m_requests; }
    // The kinds of the requests in order, e.g. {"openLine", "makeCall", "drop"};
    // closeLine and release appear too.
    QStringList ops() const { return m_ops; }
    std::optional<Request> lastRequest(Op op) const;
    bool started() const { return m_events != nullptr; }
    bool lineOpen(int line) const;
    std::uint32_t openMediaModes(int line) const;
    // The call's state as last set (0 once released or unknown).
    std::uint32_t callState(ProviderCallId call) const;
    std::vector<ProviderCallId> calls() const;

    static QString opName(Op op);

private:
    struct Call {
        int line = 0;
        std::uint32_t state = 0;
        int rings = 0;
        CallInfo info;
        std::shared_ptr<CallAudio> audio;
        std::vector<std::int16_t> sent;
    };

    ProviderCallId newCall(int line, const CallInfo &info);
    Call *find(ProviderCallId call);
    const Call *find(ProviderCallId call) const;
    std::optional<LineResult> takeFailure(Op op);
    void record(Request request);
    void emitState(ProviderCallId call, std::uint32_t state, std::uint32_t mode);

    QString m_name;
    std::vector<ProviderLine> m_lines;
    std::map<int, std::uint32_t> m_openLines; // line -> media modes
    std::map<ProviderCallId, Call> m_calls;
    std::map<Op, LineResult> m_failures;
    std::vector<Request> m_requests;
    QStringList m_ops;
    ProviderEvents *m_events = nullptr;
    ProviderCallId m_nextCall = 1;
    bool m_autoStates = true;
    bool m_autoSend = true;
    // The audio hooks hold it weakly: a wave device may outlive the provider.
    std::shared_ptr<ScriptedProvider *> m_self;
};

} // namespace tollvane::line::testing
