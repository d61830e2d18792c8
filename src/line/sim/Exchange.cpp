#include "line/sim/Exchange.h"

#include "line/sim/SimDsp.h"

#include <algorithm>
#include <deque>

namespace tollvane::line::sim {

namespace {

constexpr int kFrameSamples = tollvane::line::kFrameSamples;
constexpr int kSamplesPerMs = kSampleRate / 1000;
constexpr std::int64_t kRingPeriodMs = 5000; // 1 s on, 4 s off
constexpr std::int64_t kCallerIdAtMs = 2500; // inside the first silence between rings
constexpr std::int64_t kDigitMs = 200;       // 100 ms tone, 100 ms gap
constexpr std::int64_t kPauseMs = 2000;      // "," in a dial string
// A far end that answers after N ringbacks picks up inside the silence after the Nth.
constexpr std::int64_t kAnswerAfterToneMs = 2000;
// A far end that streams its audio answers what it hears; more than this waiting means
// it fell behind (its client stalled), and the oldest is dropped so the delay stays short.
constexpr std::size_t kMaxStreamedSamples = 8 * kFrameSamples;
// After the far end hangs up, our line hears busy tone; an exchange does not leave a
// line on it for ever. Ten seconds lets the program hear the tone first (its analysis
// needs three), and a line whose call has nothing listening is still freed.
constexpr std::int64_t kLineDropAfterHangUpMs = 10000;
// A data call (a fax dialled through the port) rings this long before the exchange
// gives up with "no answer", as a modem's own wait for carrier would.
constexpr std::int64_t kDataNoAnswerMs = 30000;
// Our line's audio counts as sound above this level, with some hangover so that
// speech and tone cadences do not flood the far end with reports.
constexpr double kSoundDbm0 = -45.0;
constexpr int kSoundFrames = 3;
constexpr int kQuietFrames = 25;

bool isDialDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#';
}

std::uint32_t mediaOf(FarMedia media)
{
    switch (media) {
    case FarMedia::Voice:
        return MediaMode::AutomatedVoice | MediaMode::DataModem;
    case FarMedia::Interactive:
        return MediaMode::InteractiveVoice;
    case FarMedia::Data:
        return MediaMode::DataModem;
    case FarMedia::Fax:
        return MediaMode::G3Fax;
    }
    return MediaMode::Unknown;
}

std::uint32_t callerIdFlags(const IncomingCallSpec &spec)
{
    switch (spec.callerId) {
    case CallerIdKind::Number:
        return CallerIdFlag::Address | (spec.name.isEmpty() ? 0 : CallerIdFlag::Name);
    case CallerIdKind::Blocked:
        return CallerIdFlag::Blocked;
    case CallerIdKind::OutOfArea:
        return CallerIdFlag::OutOfArea;
    case CallerIdKind::Unknown:
        return CallerIdFlag::Unknown;
    case CallerIdKind::Unavailable:
        return CallerIdFlag::Unavail;
    case CallerIdKind::None:
        break;
    }
    return 0;
}

} // namespace

struct Exchange::Segment {
    enum class Kind { Samples, Tone, Silence, Keys, KeysInBand };
    Kind kind = Kind::Silence;
    int step = 0;
    std::vector<std::int16_t> samples;
    std::size_t position = 0;
    std::int64_t remaining = 0; // samples left for tone, silence and keys
    std::unique_ptr<ToneSource> tone;
    std::string digits;
    std::unique_ptr<DtmfSender> dtmf;
};

struct Exchange::Far {
    FarEndId id = 0;
    std::shared_ptr<FarEndListener> listener;
    bool record = false;
    bool isRoute = false;
    RouteSpec route;
    ProviderCallId call = 0;
    bool through = false;
    std::deque<std::unique_ptr<Segment>> segments;
    std::unique_ptr<NoiseSource> noise;
    std::deque<std::int16_t> streamed;
    DtmfDetector heardDigits;
    bool loud = false;
    int loudRun = 0;
    int quietRun = 0;
};

struct Exchange::Call {
    enum class Phase { Waiting, Offering, Dialing, Connected, Ended };
    // What our line hears from the far side once an outgoing call is connected.
    enum class Far { Nobody, Unrouted, Ringing, Through, Busy, HungUp };

    ProviderCallId id = 0;
    int line = 0;
    bool incoming = false;
    Phase phase = Phase::Waiting;
    Far far = Far::Nobody;
    bool accepted = false;
    bool monitorDigits = false;
    bool dialingReported = false;
    CallInfo info;
    IncomingCallSpec caller;
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    FarEndId farEnd = 0;
    std::int64_t phaseStartMs = 0;
    int ringsSent = 0;
    bool callerIdSent = false;
    QString dialled;        // the digits dialled, for routing
    QString afterLastPause; // the digits after the last ",", for a prefix
    std::int64_t dialEndMs = 0;
    std::int64_t firstDigitMs = -1; // our line hears dial tone until then
    int ringbacks = 0;
    std::int64_t setupEndsMs = 0; // our line hears the far side's tones from then on
    std::int64_t answerAtMs = -1;
    std::int64_t farHungUpMs = -1; // when the far end of a connected call hung up
    // Placed with the passthrough bearer (a fax dialled through the port): unlike a
    // voice call it is reported connected only when the far end answers, busy when
    // busy, and ends with "no answer"; set by setBearer for a call switched to data.
    bool dataCall = false;
    bool dataMode = false;
    bool answerReported = false;
    NetworkTone toneKind = NetworkTone::None;
    std::unique_ptr<ToneSource> tone;
    DtmfDetector farDigits;
};

Exchange::Exchange(QString lineName) : m_lineName(std::move(lineName)) {}

Exchange::~Exchange() = default;

ProviderLine Exchange::line() const
{
    ProviderLine l;
    l.name = m_lineName;
    l.mediaModes =
        MediaMode::AutomatedVoice | MediaMode::DataModem | MediaMode::InteractiveVoice | MediaMode::G3Fax;
    l.lineFeatures = LineFeature::MakeCall;
    l.bearerModes = BearerMode::Voice | BearerMode::Passthrough;
    l.features = ProviderFeature::CallerId | ProviderFeature::DigitsOutOfBand | ProviderFeature::DigitsInBand;
    return l;
}

bool Exchange::validDialString(const QString &dialString)
{
    static const QString kOthers = QStringLiteral("*#,!WPT -");
    for (QChar c : dialString) {
        if (!(c >= u'0' && c <= u'9') && !kOthers.contains(c))
            return false;
    }
    return true;
}

Exchange::Call *Exchange::findCall(ProviderCallId id)
{
    auto it = m_calls.find(id);
    return it == m_calls.end() ? nullptr : it->second.get();
}

Exchange::Far *Exchange::findFar(FarEndId id)
{
    auto it = m_fars.find(id);
    return it == m_fars.end() ? nullptr : it->second.get();
}

void Exchange::emitFar(Far &far, const FarEvent &event)
{
    if (far.listener)
        far.listener->farEvent(event);
}

bool Exchange::lineBusy(int line) const
{
    return std::any_of(m_calls.begin(), m_calls.end(), [line](const auto &entry) {
        return entry.second->line == line && entry.second->phase != Call::Phase::Ended;
    });
}

LineResult Exchange::openLine(int line, std::uint32_t mediaModes)
{
    if (line != 0)
        return ServiceError::BadDeviceId;
    m_lineOpen = true;
    m_lineMedia = mediaModes;
    return 0;
}

void Exchange::closeLine(int line)
{
    if (line != 0)
        return;
    m_lineOpen = false;
    // Calls the telephony service still holds end with the line; the far ends hear it.
    for (auto &[id, call] : m_calls) {
        if (call->phase == Call::Phase::Waiting)
            continue; // a caller still rings an unanswered line
        if (call->phase != Call::Phase::Ended) {
            detachFar(*call, false);
            call->phase = Call::Phase::Ended;
            endAudio(*call);
        }
    }
}

std::int64_t Exchange::makeCall(int line, const QString &dialString, const CallParams &params)
{
    if (line != 0)
        return ServiceError::BadDeviceId;
    if (!m_lineOpen)
        return ServiceError::InvalidLineHandle;
    if (!validDialString(dialString))
        return ServiceError::InvalidAddress;
    if (lineBusy(line))
        return ServiceError::ResourceUnavail;

    auto call = std::make_unique<Call>();
    call->id = m_nextCall++;
    call->line = line;
    call->incoming = false;
    call->phase = Call::Phase::Dialing;
    call->phaseStartMs = m_nowMs;
    std::int64_t at = 0;
    for (QChar c : dialString) {
        if (isDialDigit(c)) {
            if (call->firstDigitMs < 0)
                call->firstDigitMs = m_nowMs + at;
            call->dialled.append(c);
            call->afterLastPause.append(c);
            at += kDigitMs;
        } else if (c == u',') {
            call->afterLastPause.clear();
            at += kPauseMs;
        }
    }
    call->dialEndMs = m_nowMs + at;
    call->info.mediaMode = params.mediaMode;
    call->info.bearerMode = params.bearerMode;
    call->dataCall = params.bearerMode == BearerMode::Passthrough;
    call->dataMode = call->dataCall;
    call->info.calledNumber = call->dialled;
    call->info.origin = 1;
    const ProviderCallId id = call->id;
    m_calls.emplace(id, std::move(call));
    return id;
}

LineResult Exchange::accept(ProviderCallId id)
{
    Call *call = findCall(id);
    if (!call)
        return ServiceError::InvalidCallHandle;
    if (call->phase != Call::Phase::Offering || call->accepted)
        return ServiceError::InvalidCallState;
    call->accepted = true;
    if (m_events)
        m_events->callState(id, CallStateBit::Accepted, 0);
    return 0;
}

LineResult Exchange::answer(ProviderCallId id)
{
    Call *call = findCall(id);
    if (!call)
        return ServiceError::InvalidCallHandle;
    if (call->phase != Call::Phase::Offering)
        return ServiceError::InvalidCallState;
    call->phase = Call::Phase::Connected;
    call->phaseStartMs = m_nowMs;
    call->far = Call::Far::Through;
    if (m_events)
        m_events->callState(id, CallStateBit::Connected, 0);
    if (Far *far = findFar(call->farEnd)) {
        far->through = true;
        emitFar(*far, {FarEvent::Kind::Answered});
    }
    return 0;
}

void Exchange::endAudio(Call &call)
{
    // Nothing more will move on this call: wave devices hand back what they hold.
    call.audio->ended.store(true, std::memory_order_release);
    call.audio->wakeConsumer();
}

void Exchange::detachFar(Call &call, bool byFarEnd)
{
    Far *far = findFar(call.farEnd);
    call.farEnd = 0;
    if (!far)
        return;
    far->call = 0;
    far->through = false;
    far->segments.clear();
    far->noise.reset();
    far->streamed.clear();
    FarEvent e{FarEvent::Kind::HungUp};
    e.byFarEnd = byFarEnd;
    emitFar(*far, e);
}

LineResult Exchange::drop(ProviderCallId id)
{
    Call *call = findCall(id);
    if (!call)
        return ServiceError::InvalidCallHandle;
    if (call->phase == Call::Phase::Ended) {
        // A call that ended by itself (the caller gave up, the line went) is only
        // disconnected: dropping it takes it to idle, which the program waits for
        // before it closes the line.
        if (m_events)
            m_events->callState(id, CallStateBit::Idle, 0);
        return 0;
    }
    detachFar(*call, false);
    call->phase = Call::Phase::Ended;
    endAudio(*call);
    if (m_events)
        m_events->callState(id, CallStateBit::Idle, 0);
    return 0;
}

LineResult Exchange::setBearer(ProviderCallId id, std::uint32_t bearerMode)
{
    Call *call = findCall(id);
    if (!call)
        return ServiceError::InvalidCallHandle;
    if (bearerMode != BearerMode::Voice && bearerMode != BearerMode::Passthrough)
        return ServiceError::InvalidBearerMode;
    call->info.bearerMode = bearerMode;
    call->dataMode = bearerMode == BearerMode::Passthrough;
    return 0;
}

void Exchange::release(ProviderCallId id)
{
    Call *call = findCall(id);
    if (!call)
        return;
    if (call->phase != Call::Phase::Ended)
        detachFar(*call, false);
    endAudio(*call);
    m_calls.erase(id);
}

LineResult Exchange::monitorDigits(ProviderCallId id, std::uint32_t digitModes)
{
    Call *call = findCall(id);
    if (!call)
        return ServiceError::InvalidCallHandle;
    if (digitModes & ~DigitMode::Dtmf)
        return ServiceError::InvalidDigitMode;
    call->monitorDigits = (digitModes & DigitMode::Dtmf) != 0;
    return 0;
}

std::shared_ptr<CallAudio> Exchange::audio(ProviderCallId id)
{
    Call *call = findCall(id);
    return call ? call->audio : nullptr;
}

FarEndId Exchange::callIn(const IncomingCallSpec &spec, std::shared_ptr<FarEndListener> listener, bool record)
{
    auto far = std::make_unique<Far>();
    far->id = m_nextFar++;
    far->listener = std::move(listener);
    far->record = record;
    Far &f = *far;
    m_fars.emplace(f.id, std::move(far));
    if (lineBusy(0)) {
        emitFar(f, {FarEvent::Kind::LineBusy});
        return f.id;
    }
    auto call = std::make_unique<Call>();
    call->id = m_nextCall++;
    call->incoming = true;
    call->caller = spec;
    call->phase = Call::Phase::Waiting;
    call->farEnd = f.id;
    call->info.mediaMode = mediaOf(spec.media);
    call->info.bearerMode = BearerMode::Voice;
    call->info.origin = 4;
    f.call = call->id;
    m_calls.emplace(call->id, std::move(call));
    return f.id;
}

FarEndId Exchange::addRoute(const RouteSpec &spec, std::shared_ptr<FarEndListener> listener, bool record)
{
    for (const auto &[id, far] : m_fars) {
        if (far->isRoute && far->route.number == spec.number)
            return 0;
    }
    auto far = std::make_unique<Far>();
    far->id = m_nextFar++;
    far->listener = std::move(listener);
    far->record = record;
    far->isRoute = true;
    far->route = spec;
    const FarEndId id = far->id;
    m_fars.emplace(id, std::move(far));
    return id;
}

bool Exchange::queueSegment(FarEndId farEnd, std::unique_ptr<Segment> segment)
{
    Far *far = findFar(farEnd);
    if (!far)
        return false;
    far->segments.push_back(std::move(segment));
    return true;
}

bool Exchange::sendKeys(FarEndId farEnd, const QString &digits, bool inBand, int step)
{
    auto s = std::make_unique<Segment>();
    s->kind = inBand ? Segment::Kind::KeysInBand : Segment::Kind::Keys;
    s->step = step;
    s->digits = digits.toStdString();
    s->remaining = std::int64_t(s->digits.size()) * kDigitMs * kSamplesPerMs;
    if (inBand) {
        s->dtmf = std::make_unique<DtmfSender>();
        s->dtmf->queue(s->digits);
    }
    return queueSegment(farEnd, std::move(s));
}

bool Exchange::play(FarEndId farEnd, std::vector<std::int16_t> samples, int step)
{
    auto s = std::make_unique<Segment>();
    s->kind = Segment::Kind::Samples;
    s->step = step;
    s->samples = std::move(samples);
    return queueSegment(farEnd, std::move(s));
}

bool Exchange::tone(FarEndId farEnd, int hz, double seconds, int step)
{
    auto s = std::make_unique<Segment>();
    s->kind = Segment::Kind::Tone;
    s->step = step;
    s->remaining = std::int64_t(seconds * kSampleRate);
    s->tone = std::make_unique<ToneSource>(hz, -10);
    return queueSegment(farEnd, std::move(s));
}

bool Exchange::silence(FarEndId farEnd, double seconds, int step)
{
    auto s = std::make_unique<Segment>();
    s->kind = Segment::Kind::Silence;
    s->step = step;
    s->remaining = std::int64_t(seconds * kSampleRate);
    return queueSegment(farEnd, std::move(s));
}

bool Exchange::noise(FarEndId farEnd, double dbm0)
{
    Far *far = findFar(farEnd);
    if (!far)
        return false;
    if (dbm0 < -90.0)
        far->noise.reset();
    else
        far->noise = std::make_unique<NoiseSource>(dbm0, int(farEnd) * 7919 + 1);
    return true;
}

bool Exchange::stream(FarEndId farEnd, const std::int16_t *samples, int count)
{
    Far *far = findFar(farEnd);
    if (!far || !far->through)
        return false;
    far->streamed.insert(far->streamed.end(), samples, samples + std::max(count, 0));
    while (far->streamed.size() > kMaxStreamedSamples)
        far->streamed.pop_front();
    return true;
}

bool Exchange::pickUp(FarEndId farEnd)
{
    Far *far = findFar(farEnd);
    if (!far || !far->isRoute)
        return false;
    Call *call = findCall(far->call);
    if (!call || call->phase != Call::Phase::Connected || call->far != Call::Far::Ringing)
        return false;
    call->far = Call::Far::Through;
    far->through = true;
    emitFar(*far, {FarEvent::Kind::Answered});
    // A data call is reported connected only on the answer (see tickAudio): a far end
    // answering by hand is that answer too, or our side never starts on the call.
    if (call->dataCall && !call->answerReported) {
        call->answerReported = true;
        if (m_events)
            m_events->callState(call->id, CallStateBit::Connected, 0);
    }
    return true;
}

bool Exchange::hangUp(FarEndId farEnd)
{
    Far *far = findFar(farEnd);
    if (!far)
        return false;
    Call *call = findCall(far->call);
    if (!call)
        return true;
    switch (call->phase) {
    case Call::Phase::Waiting:
        // Our line never saw the call: it simply stops ringing.
        detachFar(*call, true);
        m_calls.erase(call->id);
        return true;
    case Call::Phase::Offering:
        detachFar(*call, true);
        call->phase = Call::Phase::Ended;
        endAudio(*call);
        if (m_events)
            m_events->callState(call->id, CallStateBit::Disconnected, DisconnectMode::Normal);
        return true;
    case Call::Phase::Dialing:
    case Call::Phase::Connected:
        // Like a real exchange, at first only the busy tone tells our line.
        detachFar(*call, true);
        call->far = Call::Far::HungUp;
        call->farHungUpMs = m_nowMs;
        if (call->dataMode) {
            // A modem in data mode loses the carrier at once and says so.
            call->farHungUpMs = -1;
            call->phase = Call::Phase::Ended;
            endAudio(*call);
            if (m_events)
                m_events->callState(call->id, CallStateBit::Disconnected, DisconnectMode::Normal);
        }
        return true;
    case Call::Phase::Ended:
        break;
    }
    return true;
}

void Exchange::remove(FarEndId farEnd)
{
    hangUp(farEnd);
    m_fars.erase(farEnd);
}

bool Exchange::active() const
{
    return std::any_of(m_calls.begin(), m_calls.end(),
                       [](const auto &entry) { return entry.second->phase != Call::Phase::Ended; });
}

ExchangeStatus Exchange::status() const
{
    ExchangeStatus st;
    QString lineState = m_lineOpen ? QStringLiteral("idle") : QStringLiteral("closed");
    for (const auto &[id, call] : m_calls) {
        ExchangeStatus::Call c;
        c.id = id;
        c.direction = call->incoming ? QStringLiteral("in") : QStringLiteral("out");
        c.number = call->incoming ? call->caller.number : call->dialled;
        switch (call->phase) {
        case Call::Phase::Waiting:
        case Call::Phase::Offering:
            c.state = call->accepted ? QStringLiteral("accepted") : QStringLiteral("offering");
            lineState = QStringLiteral("ringing");
            break;
        case Call::Phase::Dialing:
            c.state = QStringLiteral("dialing");
            lineState = QStringLiteral("dialing");
            break;
        case Call::Phase::Connected:
            switch (call->far) {
            case Call::Far::Unrouted:
            case Call::Far::Ringing:
                c.state = QStringLiteral("ringback");
                break;
            case Call::Far::Busy:
                c.state = QStringLiteral("busy");
                break;
            case Call::Far::HungUp:
                c.state = QStringLiteral("far-hung-up");
                break;
            case Call::Far::Nobody:
            case Call::Far::Through:
                c.state = QStringLiteral("connected");
                break;
            }
            lineState = QStringLiteral("connected");
            break;
        case Call::Phase::Ended:
            c.state = QStringLiteral("ended");
            break;
        }
        st.calls.push_back(c);
    }
    st.lines.push_back({m_lineName, lineState});
    return st;
}

void Exchange::tick()
{
    m_nowMs += kFrameMs;
    std::vector<ProviderCallId> ids;
    for (const auto &[id, call] : m_calls)
        ids.push_back(id);
    for (ProviderCallId id : ids) {
        Call *call = findCall(id);
        if (!call)
            continue;
        switch (call->phase) {
        case Call::Phase::Waiting:
        case Call::Phase::Offering:
            tickIncoming(*call);
            break;
        case Call::Phase::Dialing:
            tickDialing(*call);
            if (call->phase == Call::Phase::Dialing)
                tickAudio(*call);
            break;
        case Call::Phase::Connected:
            tickAudio(*call);
            break;
        case Call::Phase::Ended:
            break;
        }
    }
}

void Exchange::tickIncoming(Call &call)
{
    Far *far = findFar(call.farEnd);
    if (call.phase == Call::Phase::Waiting) {
        if (!m_lineOpen)
            return; // nobody listens on our line: the caller hears ringback only
        call.phase = Call::Phase::Offering;
        call.phaseStartMs = m_nowMs;
        call.line = 0;
        if (m_events)
            m_events->callOffered(call.line, call.id, call.info);
        if (far)
            emitFar(*far, {FarEvent::Kind::Offered});
    }
    const std::int64_t elapsed = m_nowMs - call.phaseStartMs;
    if (elapsed >= call.ringsSent * kRingPeriodMs) {
        ++call.ringsSent;
        if (m_events)
            m_events->ring(call.line, call.id, call.ringsSent);
        if (far) {
            FarEvent e{FarEvent::Kind::Ringing};
            e.count = call.ringsSent;
            emitFar(*far, e);
        }
    }
    if (!call.callerIdSent && elapsed >= kCallerIdAtMs) {
        call.callerIdSent = true;
        const std::uint32_t flags = callerIdFlags(call.caller);
        if (call.caller.callerId != CallerIdKind::None) {
            call.info.callerIdFlags = flags;
            if (call.caller.callerId == CallerIdKind::Number) {
                call.info.callerIdNumber = call.caller.number;
                call.info.callerIdName = call.caller.name;
            }
            if (m_events)
                m_events->callInfo(call.id, call.info, CallInfoStateBit::CallerId);
        }
    }
}

void Exchange::tickDialing(Call &call)
{
    if (!call.dialingReported) {
        call.dialingReported = true;
        if (m_events)
            m_events->callState(call.id, CallStateBit::Dialing, 0);
    }
    if (m_nowMs < call.dialEndMs)
        return;
    connectOutgoing(call);
}

void Exchange::connectOutgoing(Call &call)
{
    call.phase = Call::Phase::Connected;
    call.phaseStartMs = m_nowMs;
    // A voice modem cannot tell ringback from an answer: the call is connected as soon
    // as the number is out, and the program listens for the rest. A data call waits for
    // the far end's answer (tickAudio) and hears busy as busy.
    if (m_events && !call.dataCall)
        m_events->callState(call.id, CallStateBit::Connected, 0);
    if (call.dialled.isEmpty()) {
        call.far = Call::Far::Nobody;
        return;
    }
    Far *route = nullptr;
    for (auto &[id, far] : m_fars) {
        if (far->isRoute && far->route.number == call.dialled)
            route = far.get();
    }
    if (!route && !call.afterLastPause.isEmpty()) {
        // Dialled with an outside-line prefix ("0," then the number).
        for (auto &[id, far] : m_fars) {
            if (far->isRoute && far->route.number == call.afterLastPause)
                route = far.get();
        }
    }
    call.setupEndsMs = m_nowMs + (route ? route->route.setupDelayMs : kDefaultSetupDelayMs);
    if (!route) {
        call.far = Call::Far::Unrouted;
        return;
    }
    FarEvent dialled{FarEvent::Kind::Dialled};
    dialled.text = call.dialled;
    if (route->call != 0) {
        call.far = Call::Far::Busy; // that far end is in another call
        if (call.dataCall && m_events)
            m_events->callState(call.id, CallStateBit::Busy, 0);
        return;
    }
    route->call = call.id;
    call.farEnd = route->id;
    emitFar(*route, dialled);
    switch (route->route.kind) {
    case RouteKind::Busy:
        call.far = Call::Far::Busy;
        if (call.dataCall && m_events)
            m_events->callState(call.id, CallStateBit::Busy, 0);
        break;
    case RouteKind::NoAnswer:
        call.far = Call::Far::Ringing;
        break;
    case RouteKind::AfterRings:
        call.far = Call::Far::Ringing;
        if (route->route.rings <= 0) {
            call.answerAtMs = call.setupEndsMs;
        } else {
            call.answerAtMs =
                call.setupEndsMs + (route->route.rings - 1) * kRingPeriodMs + 1000 + kAnswerAfterToneMs;
        }
        break;
    }
}

void Exchange::tickAudio(Call &call)
{
    if (call.farHungUpMs >= 0 && m_nowMs - call.farHungUpMs >= kLineDropAfterHangUpMs) {
        call.farHungUpMs = -1;
        if (m_events)
            m_events->callState(call.id, CallStateBit::Disconnected, DisconnectMode::Normal);
    }
    Far *far = findFar(call.farEnd);
    const bool settingUp = call.phase == Call::Phase::Connected && m_nowMs < call.setupEndsMs;
    if (call.phase == Call::Phase::Connected && call.far == Call::Far::Ringing && far) {
        const std::int64_t elapsed = m_nowMs - call.setupEndsMs;
        if (call.answerAtMs >= 0 && m_nowMs >= call.answerAtMs) {
            call.far = Call::Far::Through;
            far->through = true;
            emitFar(*far, {FarEvent::Kind::Answered});
            if (call.dataCall && !call.answerReported) {
                call.answerReported = true;
                if (m_events)
                    m_events->callState(call.id, CallStateBit::Connected, 0);
            }
        } else if (!settingUp && elapsed >= call.ringbacks * kRingPeriodMs) {
            ++call.ringbacks;
            FarEvent e{FarEvent::Kind::Ringback};
            e.count = call.ringbacks;
            emitFar(*far, e);
        }
    }

    if (call.dataCall && !call.answerReported && call.phase == Call::Phase::Connected &&
        call.far != Call::Far::Busy && m_nowMs - call.phaseStartMs >= kDataNoAnswerMs) {
        detachFar(call, false);
        call.phase = Call::Phase::Ended;
        endAudio(call);
        if (m_events)
            m_events->callState(call.id, CallStateBit::Disconnected, DisconnectMode::NoAnswer);
        return;
    }

    NetworkTone wanted = NetworkTone::None;
    if (call.phase == Call::Phase::Dialing) {
        if (call.firstDigitMs < 0 || m_nowMs <= call.firstDigitMs)
            wanted = NetworkTone::Dial;
    } else {
        switch (call.far) {
        case Call::Far::Unrouted:
        case Call::Far::Ringing:
            wanted = settingUp ? NetworkTone::None : NetworkTone::Ringback;
            break;
        case Call::Far::Busy:
            wanted = settingUp ? NetworkTone::None : NetworkTone::Busy;
            break;
        case Call::Far::HungUp:
            wanted = NetworkTone::Busy;
            break;
        case Call::Far::Nobody:
        case Call::Far::Through:
            break;
        }
    }
    if (wanted != call.toneKind) {
        call.toneKind = wanted;
        call.tone = wanted == NetworkTone::None ? nullptr : std::make_unique<ToneSource>(wanted);
    }

    AudioFrame toUs{};
    if (call.tone)
        call.tone->mixInto(toUs.data(), kFrameSamples);
    if (far && far->through) {
        AudioFrame farAudio{};
        produceFarAudio(*far, call, farAudio.data());
        // Digits the far end keys in band reach the telephony service as digits, as a
        // modem's own tone detector would report them.
        if (call.monitorDigits) {
            for (char d : call.farDigits.feed(farAudio.data(), kFrameSamples)) {
                if (m_events)
                    m_events->digit(call.id, d);
            }
        }
        mixSaturated(toUs.data(), farAudio.data(), kFrameSamples);
    }
    if (far && far->noise)
        far->noise->mixInto(toUs.data(), kFrameSamples);
    // A full queue means nobody records: the frame is dropped, as on a real line.
    if (call.audio->fromLine.push(toUs))
        call.audio->framesReceived.fetch_add(1, std::memory_order_relaxed);
    AudioFrame fromUs{};
    if (call.audio->toLine.pop(fromUs))
        call.audio->framesSent.fetch_add(1, std::memory_order_relaxed);
    if (far && far->through)
        hearOurLine(*far, fromUs);
    call.audio->wakeConsumer();
}

void Exchange::produceFarAudio(Far &far, Call &call, std::int16_t *out)
{
    int filled = 0;
    while (filled < kFrameSamples && !far.segments.empty()) {
        Segment &s = *far.segments.front();
        const int room = kFrameSamples - filled;
        bool done = false;
        switch (s.kind) {
        case Segment::Kind::Samples: {
            const auto left = std::int64_t(s.samples.size() - s.position);
            const int n = int(std::min<std::int64_t>(room, left));
            std::copy_n(s.samples.begin() + std::ptrdiff_t(s.position), n, out + filled);
            s.position += std::size_t(n);
            filled += n;
            done = s.position >= s.samples.size();
            break;
        }
        case Segment::Kind::Tone:
        case Segment::Kind::Silence:
        case Segment::Kind::KeysInBand: {
            const int n = int(std::min<std::int64_t>(room, s.remaining));
            if (s.tone)
                s.tone->mixInto(out + filled, n);
            if (s.dtmf)
                s.dtmf->generate(out + filled, n);
            s.remaining -= n;
            filled += n;
            done = s.remaining <= 0;
            break;
        }
        case Segment::Kind::Keys: {
            // Out of band: one digit event at the start of each 200 ms digit slot.
            const std::int64_t slot = kDigitMs * kSamplesPerMs;
            const std::int64_t total = std::int64_t(s.digits.size()) * slot;
            const std::int64_t position = total - s.remaining;
            if (s.remaining <= 0) {
                done = true; // no digits at all
                break;
            }
            if (position % slot == 0) {
                const char d = s.digits[std::size_t(position / slot)];
                if (call.monitorDigits && m_events)
                    m_events->digit(call.id, d);
            }
            const std::int64_t toSlotEnd = slot - position % slot;
            const int n = int(std::min<std::int64_t>({std::int64_t(room), s.remaining, toSlotEnd}));
            s.remaining -= n;
            filled += n;
            done = s.remaining <= 0;
            break;
        }
        }
        if (done) {
            FarEvent e{FarEvent::Kind::StepDone};
            e.count = s.step;
            far.segments.pop_front();
            emitFar(far, e);
        }
    }
    // What a streaming far end makes goes with its steps' audio.
    if (!far.streamed.empty()) {
        AudioFrame streamed{};
        const int n = int(std::min<std::size_t>(far.streamed.size(), kFrameSamples));
        std::copy_n(far.streamed.begin(), n, streamed.begin());
        far.streamed.erase(far.streamed.begin(), far.streamed.begin() + n);
        mixSaturated(out, streamed.data(), kFrameSamples);
    }
}

void Exchange::hearOurLine(Far &far, const AudioFrame &frame)
{
    for (char d : far.heardDigits.feed(frame.data(), kFrameSamples)) {
        FarEvent e{FarEvent::Kind::HeardDigit};
        e.digit = d;
        emitFar(far, e);
    }
    const double level = levelDbm0(frame.data(), kFrameSamples);
    if (level > kSoundDbm0) {
        far.quietRun = 0;
        if (!far.loud && ++far.loudRun >= kSoundFrames) {
            far.loud = true;
            FarEvent e{FarEvent::Kind::HeardSound};
            e.level = level;
            emitFar(far, e);
        }
    } else {
        far.loudRun = 0;
        if (far.loud && ++far.quietRun >= kQuietFrames) {
            far.loud = false;
            emitFar(far, {FarEvent::Kind::HeardSilence});
        }
    }
    if (far.record && far.listener)
        far.listener->heard(frame);
}

} // namespace tollvane::line::sim
