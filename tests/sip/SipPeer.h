#pragma once

#include "line/service/TelephonyService.h"
#include "line/sip/SipProvider.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// sipp as the far end, and our line driven through the telephony service, for the
// SIP provider's peer tests.
namespace tollvane::line::sip::test {

bool haveSipp();
bool isRoot();
// An even port free for UDP and TCP on 127.0.0.1, with the `span` - 1 above it (sipp's
// media port takes four: RTP and RTCP for audio, then for video). Until this process ends
// no test process is given them again, and they lie outside the ranges the kernel and our
// line pick ports from by themselves, so they stay free until the peer told to use them binds.
std::uint16_t freeUdpPort(int span = 2);
// The file (program or shared object) whose code the polymorphic `object` belongs to,
// found through its virtual table: tells a module's provider from a linked one.
QString codeFileOf(const void *object);

// `seconds` of a tone at `hz` (0: silence) at -10 dBm0-ish level.
std::vector<std::int16_t> tone(double hz, double seconds, double amplitude = 8000);
// A DTMF key as two tones, `seconds` long.
std::vector<std::int16_t> dtmf(char digit, double seconds);
void append(std::vector<std::int16_t> &to, const std::vector<std::int16_t> &more);
// Relative power of `hz` in the samples (0..1 of the total).
double toneShare(const std::int16_t *samples, std::size_t count, double hz);

// A UDP socket on 127.0.0.1 for a test that is a peer itself (RTP from behind a NAT, a
// registrar): sends to a port, and takes what has arrived without blocking.
class UdpEnd {
public:
    explicit UdpEnd(std::uint16_t port = 0); // 0: any free port
    ~UdpEnd();
    UdpEnd(const UdpEnd &) = delete;
    UdpEnd &operator=(const UdpEnd &) = delete;
    std::uint16_t port() const { return m_port; }
    void sendTo(std::uint16_t port, const QByteArray &bytes);
    struct Datagram {
        QByteArray bytes;
        std::uint16_t fromPort = 0;
    };
    std::optional<Datagram> receive();

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// One sipp run. Writes `in.ulaw` (when given audio) into its own working folder.
class Sipp {
public:
    Sipp();
    ~Sipp();
    void writeAudio(const std::vector<std::int16_t> &samples);
    // Starts sipp with the scenario file (from tests/sip/scenarios) and extra arguments.
    void start(const QString &scenario, const QStringList &arguments);
    // Runs the event loop until sipp has ended; its exit code, or -1 on timeout.
    int finish(int timeoutMs = 30000);
    bool running() const;
    // Waits (running the event loop) until sipp listens on its TCP port (-t t1 runs).
    bool waitTcpListening(int timeoutMs = 5000);
    QString output() const; // stdout + stderr + the error log, for failure messages
    std::uint16_t port() const { return m_port; }
    std::uint16_t mediaPort() const { return m_mediaPort; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    std::uint16_t m_port;
    std::uint16_t m_mediaPort;
};

// A SIP line under a telephony service of its own, with an application that has the
// line open as owner and keeps every message.
class SipLineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the service with `config` (address and port filled in when empty).
    void startLine(SipLineConfig config);

    // Waits (running the event loop) for a message matching `kind`/`param1`; returns the
    // index in `messages`, or -1.
    int waitMessage(LineMessageKind kind, std::uint32_t param1, int timeoutMs = 10000, std::size_t from = 0);
    int waitCallState(std::uint32_t state, int timeoutMs = 10000)
    {
        return waitMessage(LineMessageKind::CallState, state, timeoutMs);
    }
    bool waitReply(LineResult request, int timeoutMs = 5000);
    // Waits for the line's condition (its registration) to become `condition`; its
    // detail text then, or nullopt on timeout.
    std::optional<QString> waitCondition(LineCondition condition, int timeoutMs = 10000);
    // Moves frames from the call's fromLine into `recorded` while waiting.
    bool pumpUntil(const std::function<bool()> &done, int timeoutMs);
    // pumpUntil with a peer written in the test (a registrar, a STUN server) answering
    // what has reached it between the checks.
    template <typename Peer> bool pumpServing(Peer &peer, const std::function<bool()> &done, int timeoutMs)
    {
        return pumpUntil(
            [&] {
                peer.serve();
                return done();
            },
            timeoutMs);
    }
    void feed(const std::vector<std::int16_t> &samples); // into toLine, as far as it takes
    std::vector<char> digits() const;

    SipProvider *provider = nullptr;
    std::unique_ptr<TelephonyService> service;
    LineAppHandle app = 0;
    LineHandle line = 0;
    CallHandle call = 0;
    std::shared_ptr<CallAudio> audio;
    std::vector<LineMessage> messages;
    std::vector<std::int16_t> recorded;
    std::vector<std::int16_t> pending; // what feed() could not queue yet
    std::uint16_t ourPort = 0;
};

} // namespace tollvane::line::sip::test
