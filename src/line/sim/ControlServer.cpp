#include "line/sim/ControlServer.h"

#include "line/sim/ControlProtocol.h"
#include "line/sim/LineWave.h"
#include "line/sim/SimProvider.h"
#include "platform/ErrorReport.h"
#include "platform/LocalSocket.h"
#include "platform/Module.h"

#include <QDir>
#include <QJsonArray>
#include <QMetaObject>

#include <mutex>

#include <sys/stat.h>

namespace tollvane::line::sim {

namespace {
std::function<QJsonObject()> &applicationStatusSource()
{
    static std::function<QJsonObject()> source;
    return source;
}

// Recorded audio goes to the client in batches of this many frames (200 ms).
constexpr int kAudioBatchFrames = 10;
// A client that stops reading must not make the program hoard memory.
constexpr qint64 kMaxPendingOutput = 4 * 1024 * 1024;

} // namespace

struct ControlServer::Session {
    int id = 0;
    std::unique_ptr<local::Connection> socket;
    FarEndId farEnd = 0;
    bool callOver = false;
    int nextStep = 1;
    std::map<int, QString> steps; // step id -> command, for the "done" event
};

// Runs on the exchange thread with the exchange locked: only posts.
class ControlServer::Listener : public FarEndListener {
public:
    Listener(ControlServer *server, int session, bool stream)
        : m_server(server), m_session(session), m_batchFrames(stream ? 1 : kAudioBatchFrames)
    {
    }

    void farEvent(const FarEvent &event) override
    {
        if (event.kind == FarEvent::Kind::HungUp)
            flushAudio();
        ControlServer *server = m_server;
        const int session = m_session;
        QMetaObject::invokeMethod(
            server, [server, session, event] { server->deliver(session, event); }, Qt::QueuedConnection);
    }

    void heard(const AudioFrame &frame) override
    {
        m_audio.append(reinterpret_cast<const char *>(frame.data()), int(sizeof(frame)));
        if (m_audio.size() >= int(sizeof(frame)) * m_batchFrames)
            flushAudio();
    }

private:
    void flushAudio()
    {
        if (m_audio.isEmpty())
            return;
        ControlServer *server = m_server;
        const int session = m_session;
        QByteArray pcm = std::exchange(m_audio, QByteArray());
        QMetaObject::invokeMethod(
            server, [server, session, pcm] { server->deliverAudio(session, pcm); }, Qt::QueuedConnection);
    }

    ControlServer *m_server;
    int m_session;
    // A far end that answers what it hears (a fax machine) gets every frame at once.
    int m_batchFrames;
    QByteArray m_audio;
};

ControlServer::ControlServer(SimProvider &provider, QObject *parent) : QObject(parent), m_provider(provider)
{
}

ControlServer::~ControlServer()
{
    // Hang up every far end while the exchange can still tell our line.
    for (auto &[id, s] : m_sessions) {
        if (s->farEnd)
            m_provider.remove(s->farEnd);
        if (s->socket)
            s->socket->disconnect(this);
    }
    m_sessions.clear();
    m_server.reset(); // closes and removes the socket file
}

void setApplicationStatusSource(std::function<QJsonObject()> source)
{
    applicationStatusSource() = std::move(source);
}

QString ControlServer::fullPath() const
{
    return m_server ? m_server->path() : QString();
}

bool ControlServer::listen(const QString &path)
{
    const QString full = QDir::current().absoluteFilePath(path);
    // Another program serving this folder keeps its socket.
    if (local::isServing(full)) {
        m_error = QStringLiteral("another program already serves %1").arg(full);
        return false;
    }
    auto server = std::make_unique<local::Server>();
    // Only the user may be a far end. A stale file left by a program that is gone is
    // replaced.
    if (!server->listen(full, S_IRUSR | S_IWUSR)) {
        m_error = QStringLiteral("cannot open the control socket %1: %2").arg(full, server->errorString());
        return false;
    }
    m_server = std::move(server);
    connect(m_server.get(), &local::Server::newConnection, this,
            [this] { tollvane::guarded([this] { accept(); }); });
    return true;
}

void ControlServer::accept()
{
    while (std::unique_ptr<local::Connection> socket = m_server->nextPendingConnection()) {
        auto s = std::make_unique<Session>();
        s->id = m_nextSession++;
        const int id = s->id;
        connect(socket.get(), &local::Connection::readyRead, this,
                [this, id] { tollvane::guarded([&] { readFrom(id); }); });
        connect(socket.get(), &local::Connection::disconnected, this,
                [this, id] { tollvane::guarded([&] { closeSession(id); }); });
        s->socket = std::move(socket);
        m_sessions.emplace(id, std::move(s));
    }
}

void ControlServer::send(Session &s, const QByteArray &bytes)
{
    if (!s.socket || !s.socket->isOpen())
        return;
    if (s.socket->bytesToWrite() > kMaxPendingOutput) {
        // The client does not read: treat it as gone.
        s.socket->abort();
        return;
    }
    s.socket->write(bytes);
}

void ControlServer::readFrom(int id)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    Session &s = *it->second;
    for (;;) {
        const local::Connection::Line line = s.socket->readLine(control::kMaxLineBytes);
        if (line.status == local::Connection::Line::Status::Incomplete)
            return;
        if (line.status == local::Connection::Line::Status::TooLong) {
            send(s, control::encode(control::replyError(
                        QString(), QStringLiteral("line longer than %1 bytes").arg(control::kMaxLineBytes))));
            s.socket->closeAfterWriting();
            return;
        }
        if (line.text.trimmed().isEmpty())
            continue;
        try {
            handleLine(s, line.text);
        } catch (const module::ModuleError &e) {
            // The far end is told why the exchange cannot call or answer.
            send(s,
                 control::encode(control::replyError(control::parseRequest(line.text).command, e.message())));
        }
        if (m_sessions.find(id) == m_sessions.end() || !s.socket->isOpen())
            return;
    }
}

void ControlServer::handleLine(Session &s, const QByteArray &line)
{
    using namespace control;
    const Parsed parsed = parseRequest(line);
    if (!parsed.request) {
        send(s, encode(replyError(parsed.command, parsed.error)));
        return;
    }
    const QString &cmd = parsed.command;
    const Request &request = *parsed.request;

    if (std::holds_alternative<StatusRequest>(request)) {
        const ExchangeStatus st = m_provider.status();
        QJsonArray lines, calls;
        for (const auto &l : st.lines)
            lines.append(QJsonObject{{QStringLiteral("name"), l.name}, {QStringLiteral("state"), l.state}});
        for (const auto &c : st.calls) {
            calls.append(QJsonObject{{QStringLiteral("id"), qint64(c.id)},
                                     {QStringLiteral("direction"), c.direction},
                                     {QStringLiteral("number"), c.number},
                                     {QStringLiteral("state"), c.state}});
        }
        QJsonObject reply = replyOk(cmd);
        reply.insert(QStringLiteral("lines"), lines);
        reply.insert(QStringLiteral("calls"), calls);
        if (const auto &app = applicationStatusSource())
            reply.insert(QStringLiteral("app"), app());
        send(s, encode(reply));
        return;
    }

    if (const auto *call = std::get_if<CallRequest>(&request)) {
        if (s.farEnd) {
            send(s, encode(replyError(cmd, QStringLiteral("this connection already has a far end"))));
            return;
        }
        s.farEnd = m_provider.callIn(call->spec, std::make_shared<Listener>(this, s.id, call->stream),
                                     call->record || call->stream);
        send(s, encode(replyOk(cmd)));
        return;
    }
    if (const auto *answer = std::get_if<AnswerRequest>(&request)) {
        if (s.farEnd) {
            send(s, encode(replyError(cmd, QStringLiteral("this connection already has a far end"))));
            return;
        }
        const FarEndId id =
            m_provider.addRoute(answer->route, std::make_shared<Listener>(this, s.id, answer->stream),
                                answer->record || answer->stream);
        if (!id) {
            send(s, encode(replyError(
                        cmd, QStringLiteral("number %1 is already set up").arg(answer->route.number))));
            return;
        }
        s.farEnd = id;
        send(s, encode(replyOk(cmd)));
        return;
    }

    // The rest act on this connection's call.
    if (!s.farEnd || s.callOver) {
        send(s, encode(replyError(cmd, QStringLiteral("no call on this connection"))));
        return;
    }
    if (const auto *audio = std::get_if<AudioRequest>(&request)) {
        // Fifty of these a second: only a refusal is answered. Audio that arrives before
        // the call is through, or after it, has nobody to reach and is dropped.
        m_provider.stream(s.farEnd, audio->samples.data(), int(audio->samples.size()));
        return;
    }
    const int step = s.nextStep++;
    bool ok = true;
    bool timed = true;
    if (const auto *keys = std::get_if<KeysRequest>(&request)) {
        ok = m_provider.sendKeys(s.farEnd, keys->digits, keys->inBand, step);
    } else if (const auto *play = std::get_if<PlayRequest>(&request)) {
        LineWaveResult wave = readLineWave(play->file);
        if (!wave.ok()) {
            send(s, encode(replyError(cmd, QStringLiteral("refused: %1").arg(wave.error))));
            return;
        }
        ok = m_provider.play(s.farEnd, std::move(wave.samples), step);
    } else if (const auto *tone = std::get_if<ToneRequest>(&request)) {
        ok = m_provider.tone(s.farEnd, tone->hz, tone->seconds, step);
    } else if (const auto *quiet = std::get_if<SilenceRequest>(&request)) {
        ok = m_provider.silence(s.farEnd, quiet->seconds, step);
    } else if (const auto *noise = std::get_if<NoiseRequest>(&request)) {
        ok = m_provider.noise(s.farEnd, noise->dbm0);
        timed = false;
    } else if (std::holds_alternative<HangupRequest>(request)) {
        ok = m_provider.hangUp(s.farEnd);
        timed = false;
    } else if (std::holds_alternative<PickupRequest>(request)) {
        if (!m_provider.pickUp(s.farEnd)) {
            send(s, encode(replyError(cmd, QStringLiteral("nothing rings on this number"))));
            return;
        }
        timed = false;
    }
    if (!ok) {
        send(s, encode(replyError(cmd, QStringLiteral("no call on this connection"))));
        return;
    }
    if (timed)
        s.steps.emplace(step, cmd);
    QJsonObject reply = replyOk(cmd);
    if (timed)
        reply.insert(QStringLiteral("step"), step);
    send(s, encode(reply));
}

void ControlServer::deliver(int id, const FarEvent &event)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    Session &s = *it->second;
    QJsonObject o = control::eventObject(event);
    if (event.kind == FarEvent::Kind::StepDone) {
        auto step = s.steps.find(event.count);
        if (step != s.steps.end()) {
            o.insert(QStringLiteral("command"), step->second);
            s.steps.erase(step);
        }
    }
    if (event.kind == FarEvent::Kind::HungUp || event.kind == FarEvent::Kind::LineBusy)
        s.callOver = true;
    send(s, control::encode(o));
}

void ControlServer::deliverAudio(int id, const QByteArray &pcm)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    send(*it->second,
         control::encode(QJsonObject{{QStringLiteral("event"), QStringLiteral("audio")},
                                     {QStringLiteral("pcm"), QString::fromLatin1(pcm.toBase64())}}));
}

void ControlServer::closeSession(int id)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    std::unique_ptr<Session> s = std::move(it->second);
    m_sessions.erase(it);
    // A client that vanished mid-call ends its call: its far end hangs up.
    if (s->farEnd)
        m_provider.remove(s->farEnd);
    if (s->socket) {
        s->socket->disconnect(this);
        s->socket.release()->deleteLater();
    }
}

} // namespace tollvane::line::sim
