#pragma once

#include "fax/engine/FaxEndpoint.h"
#include "fax/engine/FaxLog.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tollvane::line {
struct CallAudio;
}

// A fax call on a call's audio: a FaxEndpoint run on a thread of its own in the
// provider's audio timing. It takes every frame the line brings and keeps the line's
// outgoing queue a few frames ahead, waking every 20 ms on a timed wait (no spinning);
// the GUI thread is never in the audio path, so a busy window cannot starve the fax.
// Every engine event is re-emitted on the GUI thread (queued, in order). When the call
// goes away (CallAudio::ended) the fax ends and keeps the pages received completely.
// At its end the session appends the call's line to the fax transfer log.
namespace tollvane::fax {

class FaxSession : public QObject {
    Q_OBJECT
public:
    explicit FaxSession(FaxEndpointConfig config, QObject *parent = nullptr);
    // Stops the thread; a fax still running is cancelled first (its pages kept).
    ~FaxSession() override;

    // The transfer log the session appends to (relative names against the current
    // folder at start()); empty: no log. Default "FAXs/faxlog.txt".
    void setLogFile(const QString &path) { m_logFile = path; }

    // Starts the fax on `audio`; once only.
    void start(std::shared_ptr<line::CallAudio> audio);
    // Ends the fax from our side; `ended` follows.
    void cancel();
    // Arms or disarms the watchdog (see FaxEndpointConfig::watchdogSeconds).
    void armWatchdog(bool armed);

    bool running() const { return m_started && !m_over; }
    const FaxEndpointConfig &config() const { return m_config; }

signals:
    void phaseChanged(tollvane::fax::FaxPhase phase);
    void remoteId(const QString &id);
    void negotiated(int bitRate, bool ecm);
    void pageStarted(int page);
    void progress(const tollvane::fax::FaxProgress &progress);
    void pageDone(const tollvane::fax::FaxPageInfo &page);
    // Receiving: our confirmation of the last page is out; hanging up loses nothing.
    void received(int pages);
    // The last event of the session.
    void ended(const tollvane::fax::FaxResult &result);

private:
    class Relay;
    void run();

    FaxEndpointConfig m_config;
    QString m_logFile = QString::fromLatin1(kFaxLogFile);
    std::shared_ptr<line::CallAudio> m_audio;
    std::unique_ptr<Relay> m_relay;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_watchdog{-1}; // -1: no change asked, else 0/1
    bool m_started = false;
    bool m_over = false;
};

} // namespace tollvane::fax
