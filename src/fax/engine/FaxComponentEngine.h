#pragma once

#include "fax/engine/TApdAbstractFax.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

namespace tollvane::line {
class DataLine;
}

// The machinery behind a fax component: the port's data channel, the fax session that
// runs T.30 on it, and the component's events. Private to the components.
//
// A fax call goes: start (the port's channel is taken) -> for a passthrough line, the
// call is answered or dialled on it -> once a call is through, a FaxSession runs T.30 on
// its audio -> the session ends (or the line's call result, a cancel or the port's
// closing ends it first) -> the end events. Every component event fires from the event
// loop: from the session's queued signals, the channel's events, or a posted call.
namespace tollvane::fax {

class FaxSession;
struct FaxResult;
struct FaxPageInfo;
struct FaxProgress;

// What is known of the current (or last) fax call.
struct FaxCallRecord {
    QString remoteId;
    int bitRate = 0;
    bool ecm = false;
    int error = ecOK;
    QString errorText;
    int pagesDone = 0;
    int pagesInJob = 0;
    int pageInProgress = 0;
    long pageBytesSent = 0;
    long pageBytesTotal = 0;
};

struct TApdAbstractFax::Engine {
    enum class Role { Receive, Send };

    Engine(TApdAbstractFax *component, Role role);
    ~Engine();

    bool inProgress() const { return m_running; }
    const FaxCallRecord &call() const { return m_record; }
    void cancel();
    void portGone();

    // Receive: takes the port's channel and receives one fax (nothing when one runs).
    // `fileName` gives the file at the moment the call is through.
    void startReceive(std::function<QString()> fileName, bool oneFax,
                      std::function<bool()> accept);
    // Send: dials `number` on the port's line (or uses the call through on it) and
    // sends `file`, `attempts` dialling attempts `retryWaitMs` apart.
    void startSend(const QString &file, const QString &number, int attempts, int retryWaitMs);

private:
    std::shared_ptr<line::DataLine> takeChannel() const;
    void listen();
    void lineEvent(int event);
    void callThrough();
    void dial();
    void redialOrFail(int error, const QString &text);
    void beginSession();
    void sessionEnded(const FaxResult &result);
    void pageDone(const FaxPageInfo &page);
    void progress(const FaxProgress &progress);
    void received();
    // Log code 5 once the confirmation's audio has left for the line.
    void reportReceivedWhenSent();
    void reportReceived();
    // Ends the call as failed (posted, so the events come from the event loop).
    void failLater(int error, const QString &text);
    void finish(int error, const QString &text);
    void status(bool first, bool last);
    void stopListening();

    TApdAbstractFax *m_component;
    Role m_role;
    QObject m_context; // receiver of the session's and channel's signals
    QTimer m_statusTimer;
    QTimer m_dialLimit;
    QTimer m_redial;
    QTimer m_drain; // waits for our last confirmation to leave for the line
    std::uint64_t m_drainTarget = 0;
    int m_drainTicks = 0;
    bool m_receivedPending = false;
    std::shared_ptr<line::DataLine> m_channel;
    QMetaObject::Connection m_channelConnection;
    std::unique_ptr<FaxSession> m_session;
    FaxCallRecord m_record;
    bool m_running = false;
    bool m_waiting = false;      // passthrough: waiting for the call to come through
    bool m_receivedAll = false;  // receive: the last page is confirmed
    bool m_accepted = false;
    bool m_portClosed = false;
    int m_closingError = ecOK;   // why we end the session ourselves
    int m_attempt = 0;

    // Receive
    std::function<QString()> m_fileName;
    std::function<bool()> m_accept;
    bool m_oneFax = true;
    // Send
    QString m_sendFile;
    QString m_number;
    int m_attempts = 1;
    int m_retryWaitMs = 60000;
};

} // namespace tollvane::fax
