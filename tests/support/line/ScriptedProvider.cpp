#include "support/line/ScriptedProvider.h"

#include <algorithm>

namespace tollvane::line::testing {

ScriptedProvider::ScriptedProvider() : ScriptedProvider({defaultLine()}) {}

ScriptedProvider::ScriptedProvider(std::vector<ProviderLine> lines, QString name)
    : m_name(std::move(name)), m_lines(std::move(lines)), m_self(std::make_shared<ScriptedProvider *>(this))
{
}

ScriptedProvider::~ScriptedProvider() = default;

ProviderLine ScriptedProvider::defaultLine(const QString &name)
{
    ProviderLine line;
    line.name = name;
    line.features = ProviderFeature::CallerId | ProviderFeature::DigitsOutOfBand | ProviderFeature::Fax;
    return line;
}

CallInfo ScriptedProvider::callerId(std::uint32_t flags, const QString &number, const QString &name)
{
    CallInfo info;
    info.callerIdFlags = flags;
    info.callerIdNumber = number;
    info.callerIdName = name;
    return info;
}

QString ScriptedProvider::opName(Op op)
{
    switch (op) {
    case Op::OpenLine:
        return QStringLiteral("openLine");
    case Op::MakeCall:
        return QStringLiteral("makeCall");
    case Op::Accept:
        return QStringLiteral("accept");
    case Op::Answer:
        return QStringLiteral("answer");
    case Op::Drop:
        return QStringLiteral("drop");
    case Op::SetBearer:
        return QStringLiteral("setBearer");
    case Op::MonitorDigits:
        return QStringLiteral("monitorDigits");
    }
    return {};
}

QString ScriptedProvider::name() const
{
    return m_name;
}

std::vector<ProviderLine> ScriptedProvider::lines() const
{
    return m_lines;
}

void ScriptedProvider::start(ProviderEvents *events)
{
    m_events = events;
}

void ScriptedProvider::stop()
{
    m_events = nullptr;
}

void ScriptedProvider::record(Request request)
{
    m_ops << opName(request.op);
    m_requests.push_back(std::move(request));
}

std::optional<LineResult> ScriptedProvider::takeFailure(Op op)
{
    auto it = m_failures.find(op);
    if (it == m_failures.end())
        return std::nullopt;
    LineResult error = it->second;
    m_failures.erase(it);
    return error;
}

void ScriptedProvider::failNext(Op op, LineResult error)
{
    m_failures[op] = error;
}

LineResult ScriptedProvider::openLine(int line, std::uint32_t mediaModes)
{
    record({Op::OpenLine, line, 0, {}, {}, mediaModes});
    if (auto error = takeFailure(Op::OpenLine))
        return *error;
    if (line < 0 || line >= static_cast<int>(m_lines.size()))
        return ServiceError::BadDeviceId;
    m_openLines[line] = mediaModes;
    return 0;
}

void ScriptedProvider::closeLine(int line)
{
    m_ops << QStringLiteral("closeLine");
    m_openLines.erase(line);
}

ProviderCallId ScriptedProvider::newCall(int line, const CallInfo &info)
{
    const ProviderCallId id = m_nextCall++;
    Call call;
    call.line = line;
    call.info = info;
    call.audio = std::make_shared<CallAudio>();
    std::weak_ptr<ScriptedProvider *> self = m_self;
    call.audio->toLinePushed = [self, id] {
        if (auto provider = self.lock(); provider && (*provider)->m_autoSend)
            (*provider)->sendQueued(id);
    };
    m_calls.emplace(id, std::move(call));
    return id;
}

std::int64_t ScriptedProvider::makeCall(int line, const QString &dialString, const CallParams &params)
{
    record({Op::MakeCall, line, 0, dialString, params, 0});
    if (auto error = takeFailure(Op::MakeCall))
        return *error;
    CallInfo info;
    info.mediaMode = params.mediaMode;
    info.bearerMode = params.bearerMode;
    info.calledNumber = dialString;
    info.origin = 1;
    const ProviderCallId id = newCall(line, info);
    m_requests.back().call = id;
    if (m_autoStates)
        emitState(id, CallStateBit::Connected, 0);
    return id;
}

LineResult ScriptedProvider::accept(ProviderCallId call)
{
    record({Op::Accept, -1, call, {}, {}, 0});
    if (auto error = takeFailure(Op::Accept))
        return *error;
    if (!find(call))
        return ServiceError::InvalidCallHandle;
    if (m_autoStates)
        emitState(call, CallStateBit::Accepted, 0);
    return 0;
}

LineResult ScriptedProvider::answer(ProviderCallId call)
{
    record({Op::Answer, -1, call, {}, {}, 0});
    if (auto error = takeFailure(Op::Answer))
        return *error;
    if (!find(call))
        return ServiceError::InvalidCallHandle;
    if (m_autoStates)
        emitState(call, CallStateBit::Connected, 0);
    return 0;
}

LineResult ScriptedProvider::drop(ProviderCallId call)
{
    record({Op::Drop, -1, call, {}, {}, 0});
    if (auto error = takeFailure(Op::Drop))
        return *error;
    if (!find(call))
        return ServiceError::InvalidCallHandle;
    if (m_autoStates)
        emitState(call, CallStateBit::Idle, 0);
    return 0;
}

LineResult ScriptedProvider::setBearer(ProviderCallId call, std::uint32_t bearerMode)
{
    record({Op::SetBearer, -1, call, {}, {}, bearerMode});
    if (auto error = takeFailure(Op::SetBearer))
        return *error;
    Call *c = find(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    c->info.bearerMode = bearerMode;
    return 0;
}

void ScriptedProvider::release(ProviderCallId call)
{
    m_ops << QStringLiteral("release");
    m_calls.erase(call);
}

LineResult ScriptedProvider::monitorDigits(ProviderCallId call, std::uint32_t digitModes)
{
    record({Op::MonitorDigits, -1, call, {}, {}, digitModes});
    if (auto error = takeFailure(Op::MonitorDigits))
        return *error;
    return find(call) ? 0 : ServiceError::InvalidCallHandle;
}

std::shared_ptr<CallAudio> ScriptedProvider::audio(ProviderCallId call)
{
    Call *c = find(call);
    return c ? c->audio : nullptr;
}

ScriptedProvider::Call *ScriptedProvider::find(ProviderCallId call)
{
    auto it = m_calls.find(call);
    return it == m_calls.end() ? nullptr : &it->second;
}

const ScriptedProvider::Call *ScriptedProvider::find(ProviderCallId call) const
{
    auto it = m_calls.find(call);
    return it == m_calls.end() ? nullptr : &it->second;
}

void ScriptedProvider::emitState(ProviderCallId call, std::uint32_t state, std::uint32_t mode)
{
    if (Call *c = find(call))
        c->state = state;
    if (m_events)
        m_events->callState(call, state, mode);
}

ProviderCallId ScriptedProvider::offerCall(int line, std::uint32_t mediaMode, CallInfo info)
{
    info.mediaMode = mediaMode;
    if (info.bearerMode == 0)
        info.bearerMode = BearerMode::Voice;
    info.origin = 4;
    const ProviderCallId id = newCall(line, info);
    find(id)->state = CallStateBit::Offering;
    if (m_events)
        m_events->callOffered(line, id, info);
    return id;
}

void ScriptedProvider::ring(ProviderCallId call, int times)
{
    Call *c = find(call);
    if (!c)
        return;
    for (int i = 0; i < times; ++i) {
        const int count = ++c->rings;
        if (m_events)
            m_events->ring(c->line, call, count);
    }
}

void ScriptedProvider::sendCallerId(ProviderCallId call, std::uint32_t flags, const QString &number,
                                    const QString &name)
{
    Call *c = find(call);
    if (!c)
        return;
    c->info.callerIdFlags = flags;
    c->info.callerIdNumber = number;
    c->info.callerIdName = name;
    if (m_events)
        m_events->callInfo(call, c->info, CallInfoStateBit::CallerId);
}

void ScriptedProvider::setState(ProviderCallId call, std::uint32_t state, std::uint32_t mode)
{
    emitState(call, state, mode);
}

void ScriptedProvider::sendDigits(ProviderCallId call, const QString &digits)
{
    for (QChar ch : digits)
        if (m_events)
            m_events->digit(call, ch.toLatin1());
}

void ScriptedProvider::setLineState(int line, std::uint32_t state)
{
    if (m_events)
        m_events->lineState(line, state);
}

void ScriptedProvider::setCondition(int line, LineCondition condition, const QString &detail)
{
    if (m_events)
        m_events->lineCondition(line, condition, detail);
}

int ScriptedProvider::addLine(const ProviderLine &line)
{
    m_lines.push_back(line);
    const int index = static_cast<int>(m_lines.size()) - 1;
    if (m_events)
        m_events->lineCreated(index);
    return index;
}

void ScriptedProvider::pushAudio(ProviderCallId call, const std::vector<std::int16_t> &samples)
{
    Call *c = find(call);
    if (!c)
        return;
    for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
        AudioFrame frame{};
        const std::size_t n = std::min<std::size_t>(kFrameSamples, samples.size() - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, frame.begin());
        if (c->audio->fromLine.push(frame))
            c->audio->framesReceived.fetch_add(1);
    }
    c->audio->wakeConsumer();
}

std::size_t ScriptedProvider::queuedFromLine(ProviderCallId call) const
{
    const Call *c = find(call);
    return c ? c->audio->fromLine.size() : 0;
}

void ScriptedProvider::pushSilence(ProviderCallId call, int frames)
{
    pushAudio(call, std::vector<std::int16_t>(static_cast<std::size_t>(frames) * kFrameSamples, 0));
}

int ScriptedProvider::sendQueued(ProviderCallId call, int maxFrames)
{
    Call *c = find(call);
    if (!c)
        return 0;
    int taken = 0;
    AudioFrame frame;
    while ((maxFrames < 0 || taken < maxFrames) && c->audio->toLine.pop(frame)) {
        c->sent.insert(c->sent.end(), frame.begin(), frame.end());
        c->audio->framesSent.fetch_add(1);
        ++taken;
    }
    if (taken > 0)
        c->audio->wakeConsumer();
    return taken;
}

std::vector<std::int16_t> ScriptedProvider::sentAudio(ProviderCallId call) const
{
    const Call *c = find(call);
    return c ? c->sent : std::vector<std::int16_t>{};
}

std::optional<ScriptedProvider::Request> ScriptedProvider::lastRequest(Op op) const
{
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->op == op)
            return *it;
    return std::nullopt;
}

bool ScriptedProvider::lineOpen(int line) const
{
    return m_openLines.count(line) != 0;
}

std::uint32_t ScriptedProvider::openMediaModes(int line) const
{
    auto it = m_openLines.find(line);
    return it == m_openLines.end() ? 0 : it->second;
}

std::uint32_t ScriptedProvider::callState(ProviderCallId call) const
{
    const Call *c = find(call);
    return c ? c->state : 0;
}

std::vector<ProviderCallId> ScriptedProvider::calls() const
{
    std::vector<ProviderCallId> ids;
    for (const auto &[id, call] : m_calls)
        ids.push_back(id);
    return ids;
}

} // namespace tollvane::line::testing
