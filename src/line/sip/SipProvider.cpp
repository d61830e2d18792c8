#include "line/sip/SipProvider.h"

#include "line/sip/SipLog.h"

#include <QtGlobal>

#include <chrono>
#include <mutex>

namespace tollvane::line::sip {

namespace {

void initLibre()
{
    static std::once_flag once;
    std::call_once(once, [] {
        libre_init();
        routeLibreDiagnostics();
    });
}

} // namespace

SipProvider::SipProvider(SipLineConfig config) : m_config(std::move(config)) {}

SipProvider::~SipProvider()
{
    stop();
}

std::vector<ProviderLine> SipProvider::lines() const
{
    ProviderLine line;
    line.name = m_config.name;
    line.mediaModes =
        MediaMode::AutomatedVoice | MediaMode::DataModem | MediaMode::InteractiveVoice | MediaMode::G3Fax;
    line.lineFeatures = LineFeature::MakeCall;
    line.bearerModes = BearerMode::Voice | BearerMode::Passthrough;
    line.features =
        ProviderFeature::CallerId | ProviderFeature::DigitsOutOfBand | ProviderFeature::DigitsInBand;
    return {line};
}

void SipProvider::start(ProviderEvents *events)
{
    if (m_running)
        return;
    initLibre();
    std::promise<QString> ready;
    std::future<QString> result = ready.get_future();
    m_thread = std::thread([this, events, &ready] { run(events, &ready); });
    m_startError = result.get();
    if (!m_startError.isEmpty()) {
        m_thread.join();
        qWarning("SIP line %s: %s", qPrintable(m_config.name), qPrintable(m_startError));
        // Shown with the line; the other lines go on without it.
        if (events)
            events->lineCondition(0, LineCondition::Unusable, m_startError);
        return;
    }
    m_running = true;
}

void SipProvider::run(ProviderEvents *events, std::promise<QString> *ready)
{
    re_thread_init();
    {
        SipEngine engine(m_config, events, m_shared);
        const QString error = engine.start();
        m_queue = engine.queue();
        ready->set_value(error);
        if (error.isEmpty())
            re_main(nullptr);
        m_queue = nullptr;
    }
    re_thread_close();
}

void SipProvider::stop()
{
    if (!m_running)
        return;
    send(Command::Stop);
    m_thread.join();
    m_running = false;
    std::lock_guard lock(m_shared.mutex);
    for (auto &[id, audio] : m_shared.calls) {
        audio->ended.store(true, std::memory_order_release);
        audio->wakeConsumer();
    }
}

bool SipProvider::send(Command command, CommandData data)
{
    if (!m_running && command != Command::Stop)
        return false;
    if (!m_queue)
        return false;
    auto *copy = new CommandData(std::move(data));
    if (mqueue_push(m_queue, static_cast<int>(command), copy) != 0) {
        delete copy;
        return false;
    }
    return true;
}

bool SipProvider::knows(ProviderCallId call)
{
    std::lock_guard lock(m_shared.mutex);
    return m_shared.calls.count(call) != 0;
}

LineResult SipProvider::openLine(int line, std::uint32_t)
{
    if (line != 0)
        return ServiceError::BadDeviceId;
    if (!m_running)
        return ServiceError::ResourceUnavail; // the stack did not start (reported then)
    m_shared.lineOpen.store(true);
    return 0;
}

void SipProvider::closeLine(int line)
{
    if (line == 0)
        m_shared.lineOpen.store(false);
}

std::int64_t SipProvider::makeCall(int line, const QString &dialString, const CallParams &params)
{
    if (line != 0)
        return ServiceError::BadDeviceId;
    if (!m_running || !m_shared.lineOpen.load())
        return ServiceError::ResourceUnavail;
    if (m_config.domain.isEmpty())
        return ServiceError::OperationUnavail; // no registrar or domain to send numbers to
    bool hasDigit = false;
    for (QChar c : dialString)
        hasDigit |= c.isDigit() || c == QLatin1Char('*') || c == QLatin1Char('#');
    if (!hasDigit)
        return ServiceError::InvalidAddress;
    CommandData data;
    data.call = m_shared.nextId.fetch_add(1);
    data.dialString = dialString;
    data.audio = std::make_shared<CallAudio>();
    data.followsByListening = followsCallByListening(params);
    {
        std::lock_guard lock(m_shared.mutex);
        for (const auto &[id, audio] : m_shared.calls)
            if (!audio->ended.load(std::memory_order_acquire))
                return ServiceError::ResourceUnavail; // one call at a time, like the line it stands for
        m_shared.calls[data.call] = data.audio;
    }
    const ProviderCallId id = data.call;
    if (!send(Command::MakeCall, std::move(data))) {
        std::lock_guard lock(m_shared.mutex);
        m_shared.calls.erase(id);
        return ServiceError::OperationFailed;
    }
    return id;
}

LineResult SipProvider::accept(ProviderCallId call)
{
    if (!knows(call))
        return ServiceError::InvalidCallHandle;
    return send(Command::Accept, {call, {}, 0, {}}) ? 0 : ServiceError::OperationFailed;
}

LineResult SipProvider::answer(ProviderCallId call)
{
    if (!knows(call))
        return ServiceError::InvalidCallHandle;
    return send(Command::Answer, {call, {}, 0, {}}) ? 0 : ServiceError::OperationFailed;
}

LineResult SipProvider::drop(ProviderCallId call)
{
    if (!knows(call))
        return ServiceError::InvalidCallHandle;
    return send(Command::Drop, {call, {}, 0, {}}) ? 0 : ServiceError::OperationFailed;
}

LineResult SipProvider::setBearer(ProviderCallId call, std::uint32_t bearerMode)
{
    if (!knows(call))
        return ServiceError::InvalidCallHandle;
    // Both travel the same way: G.711 carries a modem's signal as it carries a voice.
    if (bearerMode != BearerMode::Voice && bearerMode != BearerMode::Passthrough)
        return ServiceError::InvalidBearerMode;
    return 0;
}

void SipProvider::release(ProviderCallId call)
{
    std::shared_ptr<CallAudio> audio;
    {
        std::lock_guard lock(m_shared.mutex);
        auto it = m_shared.calls.find(call);
        if (it == m_shared.calls.end())
            return;
        audio = it->second;
        m_shared.calls.erase(it);
    }
    audio->ended.store(true, std::memory_order_release);
    send(Command::Release, {call, {}, 0, {}});
}

LineResult SipProvider::monitorDigits(ProviderCallId call, std::uint32_t digitModes)
{
    if (!knows(call))
        return ServiceError::InvalidCallHandle;
    if (digitModes & ~DigitMode::Dtmf)
        return ServiceError::InvalidDigitMode;
    return send(Command::MonitorDigits, {call, {}, digitModes, {}}) ? 0 : ServiceError::OperationFailed;
}

std::shared_ptr<CallAudio> SipProvider::audio(ProviderCallId call)
{
    std::lock_guard lock(m_shared.mutex);
    auto it = m_shared.calls.find(call);
    return it == m_shared.calls.end() ? nullptr : it->second;
}

SipStats SipProvider::stats()
{
    std::lock_guard lock(m_shared.mutex);
    return m_shared.stats;
}

} // namespace tollvane::line::sip
