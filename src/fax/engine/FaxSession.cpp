#include "fax/engine/FaxSession.h"

#include "fax/engine/FaxLog.h"
#include "line/service/CallAudio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>

#include <chrono>

namespace tollvane::fax {

namespace {

// Frames kept queued towards the line: enough to ride out a late wake-up of this
// thread, few enough that what we send follows what we hear closely.
constexpr std::size_t kFramesAhead = 3;
constexpr auto kFramePeriod = std::chrono::milliseconds(20);

} // namespace

// Runs on the session's thread: turns engine events into queued signals and keeps what
// the log line needs.
class FaxSession::Relay : public FaxEndpointObserver {
public:
    explicit Relay(FaxSession *session) : m_session(session) {}

    template <class F> void toGui(F &&f)
    {
        QMetaObject::invokeMethod(m_session, std::forward<F>(f), Qt::QueuedConnection);
    }

    void faxPhase(FaxPhase phase) override
    {
        toGui([s = m_session, phase] { emit s->phaseChanged(phase); });
    }
    void faxRemoteId(const QString &id) override
    {
        log.remoteId = id;
        toGui([s = m_session, id] { emit s->remoteId(id); });
    }
    void faxNegotiated(int bitRate, bool ecm) override
    {
        log.bitRate = bitRate;
        log.ecm = ecm;
        toGui([s = m_session, bitRate, ecm] { emit s->negotiated(bitRate, ecm); });
    }
    void faxPageStarted(int page) override
    {
        toGui([s = m_session, page] { emit s->pageStarted(page); });
    }
    void faxProgress(const FaxProgress &p) override
    {
        toGui([s = m_session, p] { emit s->progress(p); });
    }
    void faxPageDone(const FaxPageInfo &page) override
    {
        if (page.confirmed) {
            (page.fine ? log.finePages : log.standardPages) += 1;
            log.badRows += page.badRows;
        }
        toGui([s = m_session, page] { emit s->pageDone(page); });
    }
    void faxReceived(int pages) override
    {
        toGui([s = m_session, pages] { emit s->received(pages); });
    }
    void faxEnded(const FaxResult &result) override
    {
        log.pages = result.pages;
        log.endReason = result.success() ? QStringLiteral("OK") : result.text;
        over = true;
        final = result;
    }

    FaxSession *m_session;
    FaxLogRecord log;
    bool over = false;
    FaxResult final;
};

FaxSession::FaxSession(FaxEndpointConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config))
{
}

FaxSession::~FaxSession()
{
    m_cancel = true;
    m_quit = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FaxSession::start(std::shared_ptr<line::CallAudio> audio)
{
    if (m_started)
        return;
    m_started = true;
    m_audio = std::move(audio);
    if (!m_logFile.isEmpty())
        m_logFile = QDir::current().absoluteFilePath(m_logFile);
    if (!m_config.receiveFile.isEmpty())
        m_config.receiveFile = QDir::current().absoluteFilePath(m_config.receiveFile);
    if (!m_config.sendFile.isEmpty())
        m_config.sendFile = QDir::current().absoluteFilePath(m_config.sendFile);
    m_config.tempFolder = m_config.tempFolder.isEmpty()
                              ? faxTemporaryFolder(QDir::currentPath())
                              : QDir::current().absoluteFilePath(m_config.tempFolder);
    m_relay = std::make_unique<Relay>(this);
    m_thread = std::thread([this] { run(); });
}

void FaxSession::cancel()
{
    m_cancel = true;
    m_wake.notify_all();
}

void FaxSession::armWatchdog(bool armed)
{
    m_watchdog = armed ? 1 : 0;
}

void FaxSession::run()
{
    Relay &relay = *m_relay;
    relay.log.started = QDateTime::currentDateTime();
    relay.log.direction = m_config.direction;
    QElapsedTimer clock;
    clock.start();

    FaxEndpoint endpoint(m_config, &relay);
    endpoint.start();
    line::CallAudio &audio = *m_audio;
    auto next = std::chrono::steady_clock::now();
    line::AudioFrame frame;
    bool cancelled = false;
    while (!relay.over) {
        const int watchdog = m_watchdog.exchange(-1);
        if (watchdog >= 0)
            endpoint.setWatchdogArmed(watchdog == 1);
        if (m_cancel && !cancelled) {
            cancelled = true;
            endpoint.cancel();
            break;
        }
        // Everything the line brought since the last turn, then our answer to it.
        while (!relay.over && audio.fromLine.pop(frame))
            endpoint.rx(frame.data(), int(frame.size()));
        while (!relay.over && audio.toLine.size() < kFramesAhead) {
            endpoint.tx(frame.data(), int(frame.size()));
            if (!audio.toLine.push(frame))
                break;
        }
        if (relay.over)
            break;
        if (audio.ended.load(std::memory_order_acquire)) {
            endpoint.callEnded();
            break;
        }
        next += kFramePeriod;
        const auto now = std::chrono::steady_clock::now();
        if (next < now - 5 * kFramePeriod)
            next = now; // the machine stalled: do not try to catch up in a burst
        std::unique_lock lock(m_mutex);
        m_wake.wait_until(lock, next, [this] { return m_cancel.load() || m_quit.load(); });
    }
    if (!relay.over)
        endpoint.cancel(); // the endpoint reports its end from here in any case
    relay.log.seconds = double(clock.elapsed()) / 1000.0;
    if (!m_logFile.isEmpty())
        appendFaxLog(m_logFile, relay.log);
    const FaxResult result = relay.final;
    relay.toGui([this, result] {
        m_over = true;
        emit ended(result);
    });
}

} // namespace tollvane::fax
