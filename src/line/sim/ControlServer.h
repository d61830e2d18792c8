#pragma once

#include "line/sim/FarEnd.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

#include <map>
#include <memory>

// The control socket of the running program: a Unix socket in the home folder, readable
// and writable by the user only, through which tollvane-phone becomes a far end of the
// simulated exchange. Served on the GUI thread; each connection is one far end. Events
// of the exchange thread arrive here as queued invocations.
namespace tollvane::local {
class Server;
} // namespace tollvane::local

namespace tollvane::line::sim {

class SimProvider;

// What the program itself shows (its status line, its call state), added as "app" to
// every status answer so that a far end or a test can follow it. GUI thread only; an
// empty function takes it out again.
void setApplicationStatusSource(std::function<QJsonObject()> source);

class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(SimProvider &provider, QObject *parent = nullptr);
    ~ControlServer() override;

    // Listens on `path` (made absolute against the current folder). A stale socket file
    // left by a program that is gone is replaced; a live one is left alone.
    bool listen(const QString &path);
    QString error() const { return m_error; }
    QString fullPath() const;

private:
    struct Session;
    class Listener;

    void accept();
    void readFrom(int session);
    void handleLine(Session &s, const QByteArray &line);
    void deliver(int session, const FarEvent &event);
    void deliverAudio(int session, const QByteArray &pcm);
    void send(Session &s, const QByteArray &bytes);
    void closeSession(int session);

    SimProvider &m_provider;
    std::unique_ptr<local::Server> m_server;
    QString m_error;
    std::map<int, std::unique_ptr<Session>> m_sessions;
    int m_nextSession = 1;
};

} // namespace tollvane::line::sim
