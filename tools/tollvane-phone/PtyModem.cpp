#include "PtyModem.h"

#include "line/sim/ControlProtocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tollvane::phone {

namespace {

constexpr int kFrameSamples = line::kFrameSamples;
// A fax program that stops reading must not make the modem hoard what it says.
constexpr qsizetype kMaxPendingOutput = 1 << 20;
// How often a terminal nobody holds is looked at (the kernel tells a pseudo-terminal's
// master only that its other side is closed, not when it opens again).
constexpr int kPresenceMs = 100;

QJsonObject modemEvent(const char *name)
{
    return {{QStringLiteral("event"), QLatin1String(name)}};
}

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

ProgramLink::ProgramLink(const QString &socketPath, QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &ProgramLink::readAll);
    connect(&m_socket, &QLocalSocket::disconnected, this, &ProgramLink::gone);
    m_socket.connectToServer(socketPath);
    m_socket.waitForConnected(3000);
}

void ProgramLink::send(const QJsonObject &request)
{
    m_socket.write(line::sim::control::encode(request));
}

void ProgramLink::readAll()
{
    m_input += m_socket.readAll();
    for (qsizetype nl; (nl = m_input.indexOf('\n')) >= 0;) {
        const QJsonObject o = QJsonDocument::fromJson(m_input.left(nl)).object();
        m_input.remove(0, nl + 1);
        if (o.contains(QLatin1String("reply"))) {
            if (!o.value(QLatin1String("ok")).toBool())
                emit refused(o.value(QLatin1String("reply")).toString(),
                             o.value(QLatin1String("error")).toString());
            continue;
        }
        emit event(o);
    }
}

PtyModem::PtyModem(QString socketPath, QString linkPath, QString number, Print print)
    : m_socketPath(std::move(socketPath)), m_linkPath(std::move(linkPath)), m_number(std::move(number)),
      m_print(std::move(print))
{
    m_presence.setInterval(kPresenceMs);
    connect(&m_presence, &QTimer::timeout, this, &PtyModem::checkTerminal);
}

PtyModem::~PtyModem()
{
    if (m_active)
        m_active->send({{QStringLiteral("cmd"), QStringLiteral("hangup")}});
    m_readable.reset();
    m_writable.reset();
    if (m_master >= 0)
        ::close(m_master);
    // Only our own link: a file someone put there since is left alone.
    struct stat st;
    if (!m_linkPath.isEmpty() && ::lstat(QFile::encodeName(m_linkPath).constData(), &st) == 0 &&
        S_ISLNK(st.st_mode) && QFile::symLinkTarget(m_linkPath) == m_slaveName)
        QFile::remove(m_linkPath);
}

bool PtyModem::start(QString *error)
{
    try {
        m_modem = std::make_unique<fax::FaxModem>(this);
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_slaveName = QString::fromLocal8Bit(::ptsname(m_master));
    // Raw from the start, as a serial port is: the fax program sets its own modes, but
    // one that does not must still get its bytes unchanged.
    const int slave = ::open(QFile::encodeName(m_slaveName).constData(), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t;
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
        ::close(slave);
    }
    struct stat st;
    const QByteArray link = QFile::encodeName(m_linkPath);
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a link").arg(m_linkPath);
            return false;
        }
        ::unlink(link.constData()); // a link left by a modem that was killed
    }
    if (::symlink(QFile::encodeName(m_slaveName).constData(), link.constData()) != 0) {
        *error = QStringLiteral("cannot link %1: %2")
                     .arg(m_linkPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_readable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &PtyModem::readTerminal);
    m_writable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &PtyModem::writeTerminal);
    terminalClosed(); // nobody holds it yet

    if (!m_number.isEmpty()) {
        m_route = std::make_unique<ProgramLink>(m_socketPath);
        if (!m_route->connected()) {
            *error = QStringLiteral("no program running (%1)").arg(m_socketPath);
            return false;
        }
        ProgramLink *route = m_route.get();
        connect(route, &ProgramLink::event, this, [this, route](const QJsonObject &o) { onEvent(route, o); });
        connect(route, &ProgramLink::refused, this, [this](const QString &cmd, const QString &why) {
            std::fprintf(stderr, "tollvane-phone: %s refused: %s\n", qPrintable(cmd), qPrintable(why));
            if (cmd == QLatin1String("answer"))
                emit finished(1);
        });
        connect(route, &ProgramLink::gone, this, [this] {
            std::fprintf(stderr, "tollvane-phone: the program went away\n");
            emit finished(1);
        });
        route->send({{QStringLiteral("cmd"), QStringLiteral("answer")},
                     {QStringLiteral("number"), m_number},
                     {QStringLiteral("mode"), QStringLiteral("no-answer")},
                     {QStringLiteral("stream"), true}});
    }
    QJsonObject ready = modemEvent("modem-ready");
    ready.insert(QStringLiteral("pty"), m_linkPath);
    ready.insert(QStringLiteral("device"), m_slaveName);
    if (!m_number.isEmpty())
        ready.insert(QStringLiteral("number"), m_number);
    m_print(ready);
    return true;
}

// ---- the terminal

void PtyModem::readTerminal()
{
    char buffer[256];
    for (;;) {
        if (m_flowStopped)
            return;
        // Small reads, so that a stop from the modem takes effect within one.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            m_modem->input(QByteArray::fromRawData(buffer, n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        terminalClosed(); // EIO: the last holder of the other side closed it
        return;
    }
}

void PtyModem::modemOutput(const QByteArray &bytes)
{
    if (!m_terminalOpen)
        return; // nobody to hear it, as on a serial port with nothing plugged in
    if (m_pending.size() + bytes.size() > kMaxPendingOutput)
        return;
    m_pending += bytes;
    writeTerminal();
}

void PtyModem::writeTerminal()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), std::size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full: wait until it can take more
    }
    if (m_writable)
        m_writable->setEnabled(m_terminalOpen && !m_pending.isEmpty());
}

void PtyModem::terminalClosed()
{
    const bool wasOpen = m_terminalOpen;
    m_terminalOpen = false;
    m_pending.clear();
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    if (wasOpen) {
        QJsonObject o = modemEvent("modem-terminal");
        o.insert(QStringLiteral("open"), false);
        m_print(o);
        // The fax program is gone: so is its call, and the modem starts afresh.
        if (m_active || m_state != Call::None) {
            if (m_active)
                m_active->send({{QStringLiteral("cmd"), QStringLiteral("hangup")}});
            endCall(false);
        }
        m_modem->reset();
    }
    m_presence.start();
}

void PtyModem::checkTerminal()
{
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & POLLHUP))
        return;
    m_presence.stop();
    m_terminalOpen = true;
    m_flowStopped = false;
    m_readable->setEnabled(true);
    QJsonObject o = modemEvent("modem-terminal");
    o.insert(QStringLiteral("open"), true);
    m_print(o);
    readTerminal();
}

// ---- the line

void PtyModem::modemControl(fax::ModemControl op, const QByteArray &number)
{
    switch (op) {
    case fax::ModemControl::Call: {
        if (m_state != Call::None) {
            m_modem->callEvent(fax::ModemCallEvent::Busy);
            return;
        }
        // The exchange has one line to call: ours. The number dialled is only reported.
        m_call = std::make_unique<ProgramLink>(m_socketPath);
        if (!m_call->connected()) {
            m_call.reset();
            m_modem->callEvent(fax::ModemCallEvent::NoAnswer);
            return;
        }
        ProgramLink *call = m_call.get();
        connect(call, &ProgramLink::event, this, [this, call](const QJsonObject &o) { onEvent(call, o); });
        connect(call, &ProgramLink::gone, this, [this, call] {
            if (m_active == call || m_state == Call::Dialling)
                endCall(true);
        });
        QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("call")},
                            {QStringLiteral("media"), QStringLiteral("voice")},
                            {QStringLiteral("stream"), true}};
        if (m_number.isEmpty())
            request.insert(QStringLiteral("cid"), QStringLiteral("unknown"));
        else
            request.insert(QStringLiteral("from"), m_number);
        call->send(request);
        m_state = Call::Dialling;
        QJsonObject o = modemEvent("modem-dial");
        o.insert(QStringLiteral("number"), QString::fromLatin1(number));
        m_print(o);
        break;
    }
    case fax::ModemControl::Answer:
        if (m_state == Call::RingingIn && m_route)
            m_route->send({{QStringLiteral("cmd"), QStringLiteral("pickup")}});
        break;
    case fax::ModemControl::Hangup:
    case fax::ModemControl::OnHook:
        if (m_state == Call::None)
            break;
        if (ProgramLink *link = m_active ? m_active : (m_state == Call::Dialling ? m_call.get() : nullptr))
            link->send({{QStringLiteral("cmd"), QStringLiteral("hangup")}});
        endCall(false);
        break;
    case fax::ModemControl::OffHook:
        break;
    case fax::ModemControl::NotReadyToReceive:
    case fax::ModemControl::ReadyToReceive:
        // Flow control: what the fax program writes waits in the terminal until the
        // modem has room, and a program writing faster simply blocks, as with CTS.
        m_flowStopped = op == fax::ModemControl::NotReadyToReceive;
        if (m_terminalOpen)
            m_readable->setEnabled(!m_flowStopped);
        if (!m_flowStopped && m_terminalOpen)
            QMetaObject::invokeMethod(this, &PtyModem::readTerminal, Qt::QueuedConnection);
        break;
    }
}

void PtyModem::onEvent(ProgramLink *link, const QJsonObject &o)
{
    const QString name = o.value(QLatin1String("event")).toString();
    if (name == QLatin1String("audio")) {
        onAudio(link, o);
        return;
    }
    if (name == QLatin1String("dialled") && link == m_route.get()) {
        m_state = Call::RingingIn;
        m_rings = 0;
        m_print(o);
    } else if (name == QLatin1String("ringback") && link == m_route.get() && m_state == Call::RingingIn) {
        ++m_rings;
        QJsonObject ring = modemEvent("modem-ring");
        ring.insert(QStringLiteral("count"), m_rings);
        m_print(ring);
        m_modem->callEvent(fax::ModemCallEvent::Alerting);
    } else if (name == QLatin1String("answered")) {
        const bool outgoing = link == m_call.get();
        m_state = Call::Through;
        m_active = link;
        QJsonObject c = modemEvent("modem-connected");
        c.insert(QStringLiteral("direction"), outgoing ? QStringLiteral("out") : QStringLiteral("in"));
        m_print(c);
        m_modem->callEvent(outgoing ? fax::ModemCallEvent::Connected : fax::ModemCallEvent::Answered);
    } else if (name == QLatin1String("line-busy")) {
        m_modem->callEvent(fax::ModemCallEvent::Busy);
        m_state = Call::None;
        dropCallLink();
        m_print(o);
    } else if (name == QLatin1String("hangup")) {
        if (m_state != Call::None)
            endCall(o.value(QLatin1String("by")).toString() == QLatin1String("far") ? false : true);
    }
}

void PtyModem::onAudio(ProgramLink *link, const QJsonObject &o)
{
    if (link != m_active)
        return;
    const QByteArray pcm = QByteArray::fromBase64(o.value(QLatin1String("pcm")).toString().toLatin1());
    const auto *samples = reinterpret_cast<const std::int16_t *>(pcm.constData());
    const int count = int(pcm.size() / 2);
    for (int at = 0; at + kFrameSamples <= count; at += kFrameSamples) {
        std::int16_t out[kFrameSamples];
        m_modem->rx(samples + at, kFrameSamples);
        m_modem->tx(out, kFrameSamples);
        const QByteArray back(reinterpret_cast<const char *>(out), sizeof out);
        link->send({{QStringLiteral("cmd"), QStringLiteral("audio")},
                    {QStringLiteral("pcm"), QString::fromLatin1(back.toBase64())}});
    }
}

// `byOurLine`: the program's side ended it (or the line was lost), else the modem did.
void PtyModem::endCall(bool byOurLine)
{
    const Call was = m_state;
    m_state = Call::None;
    m_active = nullptr;
    if (was == Call::Dialling)
        m_modem->callEvent(fax::ModemCallEvent::NoAnswer);
    else if (byOurLine)
        m_modem->callEvent(fax::ModemCallEvent::Hangup);
    QJsonObject o = modemEvent("modem-hangup");
    o.insert(QStringLiteral("by"), byOurLine ? QStringLiteral("line") : QStringLiteral("modem"));
    m_print(o);
    dropCallLink();
}

void PtyModem::dropCallLink()
{
    if (m_call) {
        m_call->disconnect(this);
        m_call.release()->deleteLater();
    }
}

int runModem(const QString &socketPath, const QString &linkPath, const QString &number)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return 1;
    QSocketNotifier interrupted(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    auto print = [](const QJsonObject &o) {
        const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    int code = 0;
    {
        PtyModem modem(socketPath, linkPath, number, print);
        QString error;
        if (!modem.start(&error)) {
            std::fprintf(stderr, "tollvane-phone: %s\n", qPrintable(error));
            return error.startsWith(QLatin1String("no program")) ? 3 : 1;
        }
        QObject::connect(&modem, &PtyModem::finished, [](int exitCode) { QCoreApplication::exit(exitCode); });
        code = QCoreApplication::exec();
    }
    print(modemEvent("modem-stopped"));
    return code;
}

} // namespace tollvane::phone
