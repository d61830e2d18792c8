#pragma once

#include "line/service/LineProvider.h"
#include "line/sim/Exchange.h"
#include "line/sim/FarEnd.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The simulated exchange as a telephony provider ("sim"). A provider thread runs the
// exchange in real time, one 20 ms frame per absolute deadline, and only while a call
// is up: with no call it sleeps on a condition and nothing wakes. Far ends are driven
// through the methods below (tests) or through the control socket (tollvane-phone).
namespace tollvane::line::sim {

class ControlServer;

struct SimOptions {
    QString lineName = QStringLiteral("Tollvane Simulated Line");
    // The control socket, relative to the current folder (the home folder); empty: none.
    QString socketPath = QStringLiteral("tollvane.sock");
};

// Frame timing of the provider thread, for the benchmark.
struct SimTiming {
    std::vector<double> latenessMs; // how late each frame's wake-up was
    std::int64_t threadCpuNs = 0;   // the provider thread's CPU time
    std::int64_t frames = 0;
};

class SimProvider : public LineProvider {
public:
    explicit SimProvider(SimOptions options = {});
    ~SimProvider() override;

    QString name() const override { return QStringLiteral("sim"); }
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

    // The far ends (any thread). The listener runs on the provider thread (or on the
    // caller's thread during these calls) with the exchange locked. callIn and addRoute
    // raise module::ModuleError when the exchange's tone generators cannot be loaded
    // (makeCall fails with OperationFailed then).
    FarEndId callIn(const IncomingCallSpec &spec, std::shared_ptr<FarEndListener> listener,
                    bool record = false);
    FarEndId addRoute(const RouteSpec &spec, std::shared_ptr<FarEndListener> listener, bool record = false);
    bool sendKeys(FarEndId farEnd, const QString &digits, bool inBand, int step = 0);
    bool play(FarEndId farEnd, std::vector<std::int16_t> samples, int step = 0);
    bool tone(FarEndId farEnd, int hz, double seconds, int step = 0);
    bool silence(FarEndId farEnd, double seconds, int step = 0);
    bool noise(FarEndId farEnd, double dbm0);
    bool stream(FarEndId farEnd, const std::int16_t *samples, int count);
    bool pickUp(FarEndId farEnd);
    bool hangUp(FarEndId farEnd);
    void remove(FarEndId farEnd);
    ExchangeStatus status() const;

    // The control socket's error, when it could not be opened (empty otherwise).
    QString controlError() const;
    // Benchmark only: records the lateness of every frame from now on.
    void setTimingRecord(SimTiming *timing);

private:
    void run();
    template <typename F> auto locked(F &&f);

    SimOptions m_options;
    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_wake;
    Exchange m_exchange;
    std::thread m_thread;
    bool m_stopping = false;
    bool m_running = false;
    SimTiming *m_timing = nullptr;
    std::unique_ptr<ControlServer> m_control;
};

// Makes "sim" known to the telephony service's provider registry.
void registerSimProvider();

} // namespace tollvane::line::sim
