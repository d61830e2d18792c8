#include "platform/LocalSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tollvane::local {

namespace {

// One wake-up reads at most this much, so a peer that writes without pause cannot hold
// the event loop; the notifier fires again for the rest.
constexpr qsizetype kReadPerWakeUp = 256 * 1024;
constexpr int kListenBacklog = 50;
// After running out of descriptors, accepting pauses this long instead of spinning on a
// listening socket that stays readable.
constexpr int kAcceptRetryMs = 100;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool socketAddress(const QString &path, sockaddr_un &address, socklen_t &length)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size()) + 1);
    return true;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void retire(QSocketNotifier *&notifier)
{
    // A notifier may be the one whose signal is running: let the event loop delete it.
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

int remainingMs(const QElapsedTimer &timer, int timeoutMs)
{
    return std::max(0, timeoutMs - int(timer.elapsed()));
}

// Waits for `events` on `fd`; false on timeout or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

} // namespace

// ---- Connection ----

Connection::Connection(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    m_readNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    m_writeNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { onWritable(); });
}

Connection::~Connection()
{
    delete m_readNotifier;
    delete m_writeNotifier;
    closeFd(m_fd);
}

QByteArray Connection::readAll()
{
    return std::exchange(m_input, QByteArray());
}

Connection::Line Connection::readLine(qsizetype maxBytes)
{
    Line line;
    const qsizetype newline = m_input.indexOf('\n');
    if (newline < 0) {
        if (m_input.size() > maxBytes)
            line.status = Line::Status::TooLong;
        return line;
    }
    qsizetype length = newline;
    if (length > 0 && m_input[length - 1] == '\r')
        --length;
    if (length > maxBytes) {
        line.status = Line::Status::TooLong;
        return line;
    }
    line.status = Line::Status::Complete;
    line.text = m_input.left(length);
    m_input.remove(0, newline + 1);
    return line;
}

void Connection::write(const QByteArray &bytes)
{
    if (m_fd < 0 || m_closing || bytes.isEmpty())
        return;
    m_output += bytes;
    if (flushOutput())
        updateWriteNotifier();
}

void Connection::closeAfterWriting()
{
    if (m_fd < 0 || m_closing)
        return;
    m_closing = true;
    retire(m_readNotifier);
    if (bytesToWrite() == 0)
        closeNow();
    else
        updateWriteNotifier();
}

void Connection::abort()
{
    if (m_fd >= 0)
        closeNow();
}

void Connection::onReadable()
{
    bool ended = false;
    qsizetype got = 0;
    char buffer[16384];
    while (got < kReadPerWakeUp) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            m_input.append(buffer, qsizetype(n));
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // 0: the peer closed; anything else: the connection is broken
        break;
    }
    if (got > 0) {
        QPointer<Connection> self(this);
        emit readyRead();
        if (!self || m_fd < 0)
            return;
    }
    if (ended)
        closeNow();
}

void Connection::onWritable()
{
    if (!flushOutput())
        return;
    if (m_closing && bytesToWrite() == 0) {
        closeNow();
        return;
    }
    updateWriteNotifier();
}

bool Connection::flushOutput()
{
    while (m_outputSent < m_output.size()) {
        const ssize_t n = ::send(m_fd, m_output.constData() + m_outputSent,
                                 std::size_t(m_output.size() - m_outputSent), MSG_NOSIGNAL);
        if (n > 0) {
            m_outputSent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        closeNow(); // the peer is gone
        return false;
    }
    if (m_outputSent == m_output.size()) {
        m_output.clear();
        m_outputSent = 0;
    } else if (m_outputSent > 64 * 1024 && m_outputSent * 2 > m_output.size()) {
        m_output.remove(0, m_outputSent);
        m_outputSent = 0;
    }
    return true;
}

void Connection::updateWriteNotifier()
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_fd >= 0 && bytesToWrite() > 0);
}

void Connection::closeNow()
{
    retire(m_readNotifier);
    retire(m_writeNotifier);
    closeFd(m_fd);
    m_output.clear();
    m_outputSent = 0;
    if (m_disconnectPosted)
        return;
    m_disconnectPosted = true;
    // From the event loop: the caller of write() or abort() may still be using
    // whatever a disconnected() handler would tear down.
    QMetaObject::invokeMethod(
        this, [this] { emit disconnected(); }, Qt::QueuedConnection);
}

// ---- Server ----

Server::Server(QObject *parent) : QObject(parent) {}

Server::~Server()
{
    close();
}

bool Server::listen(const QString &path, mode_t mode)
{
    close();
    m_error.clear();
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(path, address, length)) {
        m_error = QStringLiteral("socket path too long");
        return false;
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        m_error = errnoText(errno);
        return false;
    }
    // The socket file takes the socket's own mode (less the umask) when it is bound, so
    // it never exists with wider access than `mode`.
    ::fchmod(m_fd, mode);
    ::unlink(address.sun_path);
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 ||
        ::listen(m_fd, kListenBacklog) != 0) {
        m_error = errnoText(errno);
        closeFd(m_fd);
        return false;
    }
    // A umask may have taken bits of `mode` away; putting them back widens nothing.
    ::chmod(address.sun_path, mode);
    m_path = path;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onAcceptable(); });
    return true;
}

void Server::close()
{
    retire(m_notifier);
    if (m_fd < 0)
        return;
    closeFd(m_fd);
    ::unlink(QFile::encodeName(m_path).constData());
}

void Server::onAcceptable()
{
    bool accepted = false;
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            m_pending.push_back(std::make_unique<Connection>(fd));
            accepted = true;
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && m_notifier) {
            // Out of descriptors or memory: the pending peer stays queued. Try again
            // shortly rather than spin on a socket that stays readable.
            QPointer<QSocketNotifier> notifier(m_notifier);
            notifier->setEnabled(false);
            QTimer::singleShot(kAcceptRetryMs, this, [notifier] {
                if (notifier)
                    notifier->setEnabled(true);
            });
        }
        break;
    }
    if (accepted)
        emit newConnection();
}

std::unique_ptr<Connection> Server::nextPendingConnection()
{
    if (m_pending.empty())
        return nullptr;
    std::unique_ptr<Connection> c = std::move(m_pending.front());
    m_pending.erase(m_pending.begin());
    return c;
}

bool isServing(const QString &path)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(path, address, length))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    int result = -1;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
    } while (result != 0 && errno == EINTR);
    // EAGAIN: its queue of connections is full, but it is there.
    const bool serving = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    closeFd(fd);
    return serving;
}

// ---- BlockingClient ----

BlockingClient::~BlockingClient()
{
    close();
}

bool BlockingClient::connectTo(const QString &path)
{
    close();
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(path, address, length))
        return false;
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return false;
    int result = -1;
    do {
        result = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), length);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        closeFd(m_fd);
        return false;
    }
    return true;
}

bool BlockingClient::writeAll(const QByteArray &bytes, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        const ssize_t n =
            ::send(m_fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(m_fd, POLLOUT, remainingMs(timer, timeoutMs)))
            continue;
        return false;
    }
    return m_fd >= 0;
}

std::optional<QByteArray> BlockingClient::readLine(int timeoutMs, qsizetype maxBytes)
{
    QElapsedTimer timer;
    timer.start();
    while (m_fd >= 0) {
        const qsizetype newline = m_input.indexOf('\n');
        if (newline >= 0) {
            QByteArray line = m_input.left(newline);
            m_input.remove(0, newline + 1);
            return line;
        }
        if (m_input.size() > maxBytes)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            m_input.append(buffer, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(m_fd, POLLIN, remainingMs(timer, timeoutMs)))
            continue;
        if (n == 0 && !m_input.isEmpty())
            return std::exchange(m_input, QByteArray()); // the peer closed after a last line
        return std::nullopt;
    }
    return std::nullopt;
}

void BlockingClient::close()
{
    closeFd(m_fd);
    m_input.clear();
}

} // namespace tollvane::local
