#include "line/service/PassthroughLines.h"

#include "line/service/AudioWake.h"
#include "line/service/DialString.h"

namespace tollvane::line {

PassthroughLines::PassthroughLines(std::vector<std::unique_ptr<LineProvider>> &providers)
    : m_providers(providers)
{
}

PassthroughLines::~PassthroughLines()
{
    while (!m_lines.empty())
        close(m_lines.begin()->first);
}

std::shared_ptr<DataLine> PassthroughLines::open(std::uint32_t key, int provider, int providerLine)
{
    DataLine::Control control;
    control.answer = [this, key] { return answer(key); };
    control.dial = [this, key](const QString &number) { return dial(key, number); };
    control.hangUp = [this, key] {
        auto it = m_lines.find(key);
        if (it != m_lines.end() && it->second.call)
            endCall(it->second);
    };
    auto line = std::make_shared<DataLine>(std::move(control));
    m_lines[key] = Held{provider, providerLine, line};
    return line;
}

void PassthroughLines::close(std::uint32_t key)
{
    auto it = m_lines.find(key);
    if (it == m_lines.end())
        return;
    if (it->second.call)
        endCall(it->second);
    std::shared_ptr<DataLine> line = it->second.line;
    m_lines.erase(it);
    line->close();
}

std::shared_ptr<DataLine> PassthroughLines::lineOf(std::uint32_t key) const
{
    auto it = m_lines.find(key);
    return it == m_lines.end() ? nullptr : it->second.line;
}

PassthroughLines::Held *PassthroughLines::heldFor(int provider, ProviderCallId id)
{
    for (auto &[key, held] : m_lines)
        if (held.provider == provider && held.call == id)
            return &held;
    return nullptr;
}

bool PassthroughLines::owns(int provider, ProviderCallId id) const
{
    for (const auto &[key, held] : m_lines)
        if (held.provider == provider && held.call == id && id != 0)
            return true;
    return false;
}

LineResult PassthroughLines::answer(std::uint32_t key)
{
    auto it = m_lines.find(key);
    if (it == m_lines.end())
        return ServiceError::InvalidCallHandle;
    Held &held = it->second;
    if (held.call && !held.outgoing && !held.connected)
        answerNow(held); // ringing already
    return 0;
}

LineResult PassthroughLines::dial(std::uint32_t key, const QString &number)
{
    auto it = m_lines.find(key);
    if (it == m_lines.end())
        return ServiceError::InvalidCallHandle;
    Held &held = it->second;
    if (held.call)
        return ServiceError::InvalidCallState;
    if (!isDialString(number))
        return ServiceError::InvalidAddress;
    CallParams params;
    params.bearerMode = BearerMode::Passthrough;
    params.mediaMode = MediaMode::G3Fax;
    const std::int64_t id = m_providers[held.provider]->makeCall(held.providerLine, number, params);
    if (id <= 0)
        return id < 0 ? static_cast<LineResult>(id) : ServiceError::OperationFailed;
    held.call = static_cast<ProviderCallId>(id);
    held.outgoing = true;
    held.connected = false;
    return 0;
}

void PassthroughLines::answerNow(Held &held)
{
    if (held.answering)
        return;
    held.answering = true;
    held.line->disarm();
    LineProvider &provider = *m_providers[held.provider];
    provider.accept(held.call);
    if (provider.answer(held.call) < 0) {
        endCall(held);
        held.line->report(DataLine::Event::HungUp);
    }
}

void PassthroughLines::endCall(Held &held)
{
    const ProviderCallId call = held.call;
    held.call = 0;
    held.connected = false;
    held.answering = false;
    LineProvider &provider = *m_providers[held.provider];
    if (auto audio = provider.audio(call)) {
        audio->ended.store(true, std::memory_order_release);
        audio->wakeConsumer();
    }
    provider.drop(call);
    provider.release(call);
}

bool PassthroughLines::offered(int provider, int providerLine, ProviderCallId id)
{
    for (auto &[key, held] : m_lines) {
        if (held.provider != provider || held.providerLine != providerLine)
            continue;
        if (held.call) {
            // The line is in a call already: a second caller is turned away.
            m_providers[provider]->drop(id);
            m_providers[provider]->release(id);
            return true;
        }
        held.call = id;
        held.outgoing = false;
        held.connected = false;
        return true;
    }
    return false;
}

bool PassthroughLines::ring(int provider, ProviderCallId id)
{
    Held *held = heldFor(provider, id);
    if (!held)
        return false;
    std::shared_ptr<DataLine> line = held->line; // a listener may close it
    line->report(DataLine::Event::Ring);
    if ((held = heldFor(provider, id)) && line->answerArmed())
        answerNow(*held);
    return true;
}

bool PassthroughLines::state(int provider, ProviderCallId id, std::uint32_t state, std::uint32_t mode)
{
    Held *held = heldFor(provider, id);
    if (!held)
        return false;
    std::shared_ptr<DataLine> line = held->line;
    switch (state) {
    case CallStateBit::Connected:
        if (held->connected)
            break;
        held->connected = true;
        if (auto audio = m_providers[provider]->audio(id)) {
            audio->wake.store(&AudioWakeHub::post, std::memory_order_release);
            line->connectAudio(std::move(audio));
        } else {
            endCall(*held);
            line->report(DataLine::Event::HungUp);
        }
        break;
    case CallStateBit::Busy:
        endCall(*held);
        line->report(DataLine::Event::Busy);
        break;
    case CallStateBit::Idle:
    case CallStateBit::SpecialInfo:
    case CallStateBit::Disconnected: {
        const bool wasConnected = held->connected;
        const bool outgoing = held->outgoing;
        endCall(*held);
        if (wasConnected || !outgoing)
            line->report(DataLine::Event::HungUp);
        else if (mode == DisconnectMode::Busy)
            line->report(DataLine::Event::Busy);
        else
            line->report(DataLine::Event::NoAnswer);
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace tollvane::line
