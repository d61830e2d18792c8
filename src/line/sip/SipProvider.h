#pragma once

#include "line/service/LineProvider.h"
#include "line/sip/SipConfig.h"
#include "line/sip/SipEngine.h"

#include <QString>

#include <future>
#include <memory>
#include <thread>

// A SIP account (or a bare SIP endpoint) as a telephony provider ("sip") with one line.
// A thread of its own runs libre's loop: the SIP stack, the registration, every call's
// signalling and its RTP, paced by a 20 ms timer. The service's calls come in as
// commands through libre's message queue and return at once; what happens on the line
// goes out through ProviderEvents, which posts it to the GUI thread; the audio moves
// through each call's lock-free frame queues.
namespace tollvane::line::sip {

class SipProvider : public LineProvider {
public:
    explicit SipProvider(SipLineConfig config);
    ~SipProvider() override;

    QString name() const override { return QStringLiteral("sip"); }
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

    // Why the line could not start (empty when it runs).
    QString startError() const { return m_startError; }
    bool registered() const { return m_shared.registered.load(); }
    SipStats stats();
    const SipLineConfig &config() const { return m_config; }

private:
    void run(ProviderEvents *events, std::promise<QString> *ready);
    bool send(Command command, CommandData data = {});
    bool knows(ProviderCallId call);

    SipLineConfig m_config;
    SipShared m_shared;
    std::thread m_thread;
    mqueue *m_queue = nullptr; // written once before the thread reports ready
    bool m_running = false;
    QString m_startError;
};

} // namespace tollvane::line::sip
