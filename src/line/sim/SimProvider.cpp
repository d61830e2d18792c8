#include "line/sim/SimProvider.h"

#include "line/sim/ControlServer.h"
#include "platform/Module.h"

#include <QtGlobal>

#include <ctime>

namespace tollvane::line::sim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::milliseconds(kFrameMs);
// After a stall this long (a debugger, a suspended machine) the clock starts afresh
// instead of racing through the missed frames.
constexpr auto kResync = std::chrono::milliseconds(200);

std::int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

SimProvider::SimProvider(SimOptions options) : m_options(std::move(options)), m_exchange(m_options.lineName)
{
}

SimProvider::~SimProvider()
{
    stop();
}

template <typename F> auto SimProvider::locked(F &&f)
{
    std::unique_lock lock(m_mutex);
    const bool wasActive = m_exchange.active();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        if (!wasActive && m_exchange.active())
            m_wake.notify_all();
    } else {
        auto result = f();
        if (!wasActive && m_exchange.active())
            m_wake.notify_all();
        return result;
    }
}

std::vector<ProviderLine> SimProvider::lines() const
{
    std::lock_guard lock(m_mutex);
    return {m_exchange.line()};
}

void SimProvider::start(ProviderEvents *events)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_exchange.setEvents(events);
        m_stopping = false;
        m_running = true;
    }
    m_thread = std::thread([this] { run(); });
    if (!m_options.socketPath.isEmpty()) {
        m_control = std::make_unique<ControlServer>(*this);
        // Without the socket the line still works; only tollvane-phone cannot reach it.
        if (!m_control->listen(m_options.socketPath))
            qWarning("%s", qPrintable(m_control->error()));
    }
}

void SimProvider::stop()
{
    // The socket first: its far ends hang up while the exchange still runs.
    m_control.reset();
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    m_exchange.setEvents(nullptr);
    m_running = false;
}

void SimProvider::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // No call up: sleep until one appears; no timer runs meanwhile.
        m_wake.wait(lock, [this] { return m_stopping || m_exchange.active(); });
        auto deadline = Clock::now();
        const std::int64_t cpuStart = threadCpuNs();
        while (!m_stopping && m_exchange.active()) {
            m_exchange.tick();
            if (m_timing)
                ++m_timing->frames;
            lock.unlock();
            deadline += kFrame;
            std::this_thread::sleep_until(deadline);
            const auto late = Clock::now() - deadline;
            lock.lock();
            if (m_timing)
                m_timing->latenessMs.push_back(std::chrono::duration<double, std::milli>(late).count());
            if (late > kResync)
                deadline = Clock::now();
        }
        if (m_timing)
            m_timing->threadCpuNs += threadCpuNs() - cpuStart;
    }
}

LineResult SimProvider::openLine(int line, std::uint32_t mediaModes)
{
    return locked([&] { return m_exchange.openLine(line, mediaModes); });
}

void SimProvider::closeLine(int line)
{
    locked([&] { m_exchange.closeLine(line); });
}

std::int64_t SimProvider::makeCall(int line, const QString &dialString, const CallParams &params)
{
    try {
        return locked([&] { return m_exchange.makeCall(line, dialString, params); });
    } catch (const module::ModuleError &e) {
        // Without its tone generators the exchange cannot carry a call.
        qWarning("%s", qUtf8Printable(e.message()));
        return ServiceError::OperationFailed;
    }
}

LineResult SimProvider::accept(ProviderCallId call)
{
    return locked([&] { return m_exchange.accept(call); });
}

LineResult SimProvider::answer(ProviderCallId call)
{
    return locked([&] { return m_exchange.answer(call); });
}

LineResult SimProvider::drop(ProviderCallId call)
{
    return locked([&] { return m_exchange.drop(call); });
}

LineResult SimProvider::setBearer(ProviderCallId call, std::uint32_t bearerMode)
{
    return locked([&] { return m_exchange.setBearer(call, bearerMode); });
}

void SimProvider::release(ProviderCallId call)
{
    locked([&] { m_exchange.release(call); });
}

LineResult SimProvider::monitorDigits(ProviderCallId call, std::uint32_t digitModes)
{
    return locked([&] { return m_exchange.monitorDigits(call, digitModes); });
}

std::shared_ptr<CallAudio> SimProvider::audio(ProviderCallId call)
{
    return locked([&] { return m_exchange.audio(call); });
}

FarEndId SimProvider::callIn(const IncomingCallSpec &spec, std::shared_ptr<FarEndListener> listener,
                             bool record)
{
    return locked([&] { return m_exchange.callIn(spec, std::move(listener), record); });
}

FarEndId SimProvider::addRoute(const RouteSpec &spec, std::shared_ptr<FarEndListener> listener, bool record)
{
    return locked([&] { return m_exchange.addRoute(spec, std::move(listener), record); });
}

bool SimProvider::sendKeys(FarEndId farEnd, const QString &digits, bool inBand, int step)
{
    return locked([&] { return m_exchange.sendKeys(farEnd, digits, inBand, step); });
}

bool SimProvider::play(FarEndId farEnd, std::vector<std::int16_t> samples, int step)
{
    return locked([&] { return m_exchange.play(farEnd, std::move(samples), step); });
}

bool SimProvider::tone(FarEndId farEnd, int hz, double seconds, int step)
{
    return locked([&] { return m_exchange.tone(farEnd, hz, seconds, step); });
}

bool SimProvider::silence(FarEndId farEnd, double seconds, int step)
{
    return locked([&] { return m_exchange.silence(farEnd, seconds, step); });
}

bool SimProvider::stream(FarEndId farEnd, const std::int16_t *samples, int count)
{
    return locked([&] { return m_exchange.stream(farEnd, samples, count); });
}

bool SimProvider::pickUp(FarEndId farEnd)
{
    return locked([&] { return m_exchange.pickUp(farEnd); });
}

bool SimProvider::noise(FarEndId farEnd, double dbm0)
{
    return locked([&] { return m_exchange.noise(farEnd, dbm0); });
}

bool SimProvider::hangUp(FarEndId farEnd)
{
    return locked([&] { return m_exchange.hangUp(farEnd); });
}

void SimProvider::remove(FarEndId farEnd)
{
    locked([&] { m_exchange.remove(farEnd); });
}

ExchangeStatus SimProvider::status() const
{
    std::lock_guard lock(m_mutex);
    return m_exchange.status();
}

QString SimProvider::controlError() const
{
    return m_control ? m_control->error() : QString();
}

void SimProvider::setTimingRecord(SimTiming *timing)
{
    std::lock_guard lock(m_mutex);
    m_timing = timing;
}

} // namespace tollvane::line::sim
