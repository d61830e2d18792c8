#include "SipPeer.h"

#include <QDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <set>

namespace tollvane::line::sip::test {

namespace {

// Ports the kernel never hands out by itself. A port it chose for a bind to port 0 (or
// for an outgoing socket) is free again the moment its socket closes, so a test that
// asked the kernel and then told a peer to listen there raced every socket opened in
// between, in any test. Below the kernel's ephemeral range and below the line's default
// RTP range (16384 up) nothing binds unless told to.
constexpr int kFirstPort = 10000;
constexpr int kLastPort = 16383;

bool bindable(int type, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (type == SOCK_STREAM) {
        const int on = 1; // as a listening server would: a closed connection's TIME_WAIT is no owner
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Tests run side by side in separate processes: a port is claimed by an exclusive lock
// on a file named after it, held until this process ends (an exit or a crash lets it go).
class PortClaims {
public:
    PortClaims() : m_dir(QDir::temp().filePath(QStringLiteral("tollvane-test-ports")))
    {
        QDir().mkpath(m_dir);
    }

    bool claim(std::uint16_t port)
    {
        if (m_held.count(port))
            return false;
        const QByteArray path = QDir(m_dir).filePath(QString::number(port)).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        m_held.insert(port); // the descriptor stays open: the lock lasts as long as we do
        return true;
    }

private:
    QString m_dir;
    std::set<std::uint16_t> m_held;
};

} // namespace

std::uint16_t freeUdpPort(int span)
{
    static PortClaims claims;
    static std::mt19937 random{std::random_device{}()};
    if (span < 1)
        return 0;
    std::uniform_int_distribution<int> pick(kFirstPort / 2, (kLastPort - span + 1) / 2);
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Even ports: sipp and libre both like RTP on an even port with RTCP above it.
        const auto base = static_cast<std::uint16_t>(pick(random) * 2);
        bool ok = true;
        for (int i = 0; i < span && ok; ++i) {
            const auto port = static_cast<std::uint16_t>(base + i);
            // kamailio and sipp listen on TCP at the same number as on UDP.
            ok = claims.claim(port) && bindable(SOCK_DGRAM, port) && bindable(SOCK_STREAM, port);
        }
        if (ok)
            return base;
        // Ports claimed by a failed try stay claimed: one found busy is best left alone.
    }
    return 0;
}

} // namespace tollvane::line::sip::test
