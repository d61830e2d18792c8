// A SIP call between two SIP lines of ours on 127.0.0.1, each with its libre thread:
// line A dials line B, B answers after its first ring, audio runs both ways for a few
// seconds, A hangs up. Reported per call: INVITE received -> 180 sent (at B), the
// interval between the RTP packets A and B sent (mean and max), and the CPU time the
// two provider threads spent per second of call.
#include "line/sip/SipProvider.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tollvane::line;
using namespace tollvane::line::sip;

namespace {

std::uint16_t freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Events straight from the provider threads, for a program without an event loop.
class Events : public ProviderEvents {
public:
    void callOffered(int, ProviderCallId call, const CallInfo &) override
    {
        set([&] { offered = call; });
    }
    void ring(int, ProviderCallId, int) override {}
    void callState(ProviderCallId, std::uint32_t state, std::uint32_t) override
    {
        set([&] { last = state; });
    }
    void callInfo(ProviderCallId, const CallInfo &, std::uint32_t) override {}
    void digit(ProviderCallId, char) override {}
    void lineState(int, std::uint32_t) override {}
    void lineCreated(int) override {}

    template <typename F> bool waitFor(F done, int ms)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(); });
    }
    template <typename F> void set(F f)
    {
        {
            std::lock_guard lock(mutex);
            f();
        }
        cv.notify_all();
    }

    std::mutex mutex;
    std::condition_variable cv;
    ProviderCallId offered = 0;
    std::uint32_t last = 0;
};

void BM_SipCall(benchmark::State &state)
{
    const double callSeconds = double(state.range(0));
    SipLineConfig b;
    b.address = QStringLiteral("127.0.0.1");
    b.port = freePort();
    SipLineConfig a = b;
    a.port = freePort();
    a.domain = QStringLiteral("127.0.0.1:%1").arg(b.port);
    SipProvider lineA(a), lineB(b);
    Events eventsA, eventsB;
    lineA.start(&eventsA);
    lineB.start(&eventsB);
    lineA.openLine(0, MediaMode::AutomatedVoice);
    lineB.openLine(0, MediaMode::AutomatedVoice);

    for (auto _ : state) {
        eventsB.set([&] { eventsB.offered = 0; });
        eventsA.set([&] { eventsA.last = 0; });
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t call = lineA.makeCall(0, QStringLiteral("100"), CallParams{});
        if (call <= 0 || !eventsB.waitFor([&] { return eventsB.offered != 0; }, 5000)) {
            state.SkipWithError("the call did not arrive");
            break;
        }
        const ProviderCallId incoming = eventsB.offered;
        lineB.answer(incoming);
        if (!eventsA.waitFor([&] { return eventsA.last == CallStateBit::Connected; }, 5000)) {
            state.SkipWithError("the call was not connected");
            break;
        }
        // Both sides talk: a frame in each direction every 20 ms, as the wave devices would.
        auto audioA = lineA.audio(ProviderCallId(call));
        auto audioB = lineB.audio(incoming);
        AudioFrame frame{};
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(callSeconds);
        while (std::chrono::steady_clock::now() < until) {
            audioA->toLine.push(frame);
            audioB->toLine.push(frame);
            while (audioA->fromLine.pop(frame)) {
            }
            while (audioB->fromLine.pop(frame)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        lineA.drop(ProviderCallId(call));
        eventsB.waitFor([&] { return eventsB.last == CallStateBit::Disconnected; }, 5000);
        lineA.release(ProviderCallId(call));
        lineB.release(incoming);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const SipStats sa = lineA.stats(), sb = lineB.stats();
    const double packets = double(sa.media.packets + sb.media.packets);
    state.counters["invite_to_180_ms_mean"] = sb.invites ? sb.ringingMsSum / sb.invites : 0;
    state.counters["invite_to_180_ms_max"] = sb.ringingMsMax;
    // Each call's first packet on each side starts the count: no interval before it.
    const double intervals = packets - 2.0 * double(state.iterations());
    state.counters["rtp_interval_ms_mean"] =
        intervals > 0 ? (sa.media.intervalSumMs + sb.media.intervalSumMs) / intervals : 0;
    state.counters["rtp_interval_ms_max"] = std::max(sa.media.intervalMaxMs, sb.media.intervalMaxMs);
    // Both ends of each call run here: half of it is one call's share.
    const double seconds = sa.media.seconds;
    state.counters["cpu_ms_per_call_second"] =
        seconds > 0 ? double(sa.media.cpuNs + sb.media.cpuNs) / 2 / 1e6 / seconds : 0;
    lineA.stop();
    lineB.stop();
}

BENCHMARK(BM_SipCall)->Arg(5)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
