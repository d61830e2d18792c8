#include "SipPeer.h"

#include "line/service/LineAudioRegistry.h"
#include "line/sip/SipDsp.h"
#include "platform/MessagePump.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

namespace tollvane::line::sip::test {

bool haveSipp()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sipp")).isEmpty();
}

bool isRoot()
{
    return geteuid() == 0;
}

QString codeFileOf(const void *object)
{
    Dl_info info{};
    const void *vtable = *static_cast<const void *const *>(object);
    if (!dladdr(vtable, &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

std::vector<std::int16_t> tone(double hz, double seconds, double amplitude)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            hz > 0 ? static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * hz * double(i) / kSampleRate))
                   : 0;
    return out;
}

std::vector<std::int16_t> dtmf(char digit, double seconds)
{
    static const char *keys = "123A456B789C*0#D";
    const double rows[] = {697, 770, 852, 941};
    const double cols[] = {1209, 1336, 1477, 1633};
    const char *at = std::strchr(keys, digit);
    const int index = at ? int(at - keys) : 0;
    const double low = rows[index / 4], high = cols[index % 4];
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kSampleRate;
        out[i] = static_cast<std::int16_t>(5000 * std::sin(2 * M_PI * low * t) +
                                           5000 * std::sin(2 * M_PI * high * t));
    }
    return out;
}

void append(std::vector<std::int16_t> &to, const std::vector<std::int16_t> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

double toneShare(const std::int16_t *samples, std::size_t count, double hz)
{
    // Goertzel power at `hz` against the total power of the block.
    const double k = 2 * std::cos(2 * M_PI * hz / kSampleRate);
    double s1 = 0, s2 = 0, total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
        total += double(samples[i]) * samples[i];
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    if (total <= 0)
        return 0;
    return 2 * power / (double(count) * total);
}

UdpEnd::UdpEnd(std::uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

UdpEnd::~UdpEnd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void UdpEnd::sendTo(std::uint16_t port, const QByteArray &bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    ::sendto(m_fd, bytes.constData(), std::size_t(bytes.size()), 0, reinterpret_cast<sockaddr *>(&to),
             sizeof to);
}

std::optional<UdpEnd::Datagram> UdpEnd::receive()
{
    char buffer[4096];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0)
        return std::nullopt;
    return Datagram{QByteArray(buffer, qsizetype(n)), ntohs(from.sin_port)};
}

Sipp::Sipp() : m_port(freeUdpPort()), m_mediaPort(freeUdpPort(4))
{
    m_process.setWorkingDirectory(m_dir.path());
}

Sipp::~Sipp()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void Sipp::writeAudio(const std::vector<std::int16_t> &samples)
{
    std::vector<std::uint8_t> bytes(samples.size());
    g711Encode(kPayloadPcmu, samples.data(), samples.size(), bytes.data());
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("in.ulaw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
}

void Sipp::start(const QString &scenario, const QStringList &arguments)
{
    QStringList args{QStringLiteral("-sf"),
                     QStringLiteral(TOLLVANE_SIP_SCENARIOS "/") + scenario,
                     QStringLiteral("-i"),
                     QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"),
                     QString::number(m_port),
                     QStringLiteral("-mp"),
                     QString::number(m_mediaPort),
                     QStringLiteral("-m"),
                     QStringLiteral("1"),
                     QStringLiteral("-timeout"),
                     QStringLiteral("28s"),
                     QStringLiteral("-timeout_error"),
                     QStringLiteral("-nostdin"),
                     QStringLiteral("-trace_err"),
                     QStringLiteral("-trace_logs")};
    args << arguments;
    m_process.start(QStringLiteral("sipp"), args);
    ASSERT_TRUE(m_process.waitForStarted(5000)) << "sipp did not start";
}

int Sipp::finish(int timeoutMs)
{
    waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, std::uint32_t(timeoutMs));
    if (m_process.state() != QProcess::NotRunning)
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
}

bool Sipp::waitTcpListening(int timeoutMs)
{
    // /proc/net/tcp lists "local_address" as hex IP:port and state 0A for LISTEN; asking
    // the kernel leaves sipp's single TCP socket untouched.
    const QString port = QStringLiteral(":%1 ").arg(m_port, 4, 16, QLatin1Char('0')).toUpper();
    return waitUntil(
        [&] {
            QFile table(QStringLiteral("/proc/net/tcp"));
            if (!table.open(QIODevice::ReadOnly))
                return true; // cannot tell: go ahead
            for (const QByteArray &line : table.readAll().split('\n')) {
                const QList<QByteArray> f = line.simplified().split(' ');
                if (f.size() > 3 && f[3] == "0A" && QString::fromLatin1(f[1] + ' ').endsWith(port))
                    return true;
            }
            return false;
        },
        std::uint32_t(timeoutMs));
}

bool Sipp::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

QString Sipp::output() const
{
    QString text = QString::fromLocal8Bit(const_cast<QProcess &>(m_process).readAllStandardError());
    QDir dir(m_dir.path());
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QStringLiteral("\n--- ") + name + QStringLiteral("\n") +
                    QString::fromUtf8(file.readAll().right(4000));
    }
    return text;
}

// --- the line

void SipLineFixture::SetUp()
{
    if (!haveSipp())
        GTEST_SKIP() << "sipp is not installed: the SIP peer tests need it (apt-get install sip-tester)";
}

void SipLineFixture::startLine(SipLineConfig config)
{
    if (config.address.isEmpty())
        config.address = QStringLiteral("127.0.0.1");
    if (config.port == 5060) {
        ourPort = freeUdpPort();
        config.port = ourPort;
    }
    ourPort = config.port;
    auto sip = std::make_unique<SipProvider>(config);
    provider = sip.get();
    std::vector<std::unique_ptr<LineProvider>> providers;
    providers.push_back(std::move(sip));
    service = std::make_unique<TelephonyService>(std::move(providers));
    ASSERT_TRUE(provider->startError().isEmpty()) << provider->startError().toStdString();
    std::uint32_t devices = 0;
    ASSERT_EQ(service->initialize([this](const LineMessage &m) { messages.push_back(m); },
                                  QStringLiteral("sip test"), &app, &devices),
              0);
    ASSERT_EQ(devices, 1u);
    std::uint32_t version = 0, ext = 0;
    ASSERT_EQ(service->negotiateApiVersion(app, 0, kApiVersion, kApiVersion, &version, &ext), 0);
    ASSERT_EQ(service->open(app, 0, &line, version, ext, 7, Privilege::Owner,
                            MediaMode::AutomatedVoice | MediaMode::DataModem),
              0);
    ASSERT_EQ(service->setStatusMessages(line, LineDevStateBit::All, kAllAddressStates), 0);
}

void SipLineFixture::TearDown()
{
    if (service && app)
        service->shutdown(app);
    service.reset();
}

int SipLineFixture::waitMessage(LineMessageKind kind, std::uint32_t param1, int timeoutMs, std::size_t from)
{
    int found = -1;
    std::size_t seen = from;
    pumpUntil(
        [&] {
            for (; seen < messages.size(); ++seen)
                if (messages[seen].kind == kind && messages[seen].param1 == param1) {
                    found = int(seen);
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool SipLineFixture::waitReply(LineResult request, int timeoutMs)
{
    const int at = waitMessage(LineMessageKind::Reply, std::uint32_t(request), timeoutMs);
    return at >= 0 && messages[std::size_t(at)].param2 == 0;
}

std::optional<QString> SipLineFixture::waitCondition(LineCondition condition, int timeoutMs)
{
    std::optional<QString> detail;
    pumpUntil(
        [&] {
            for (const auto &report : service->lineConditions())
                if (report.condition == condition)
                    detail = report.detail;
            return detail.has_value();
        },
        timeoutMs);
    return detail;
}

bool SipLineFixture::pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    return waitUntil(
        [&] {
            if (!audio && call) {
                std::int32_t id = 0;
                if (service->getId(call, QStringLiteral("wave/in"), &id) == 0)
                    audio = lineAudio(id);
            }
            if (audio) {
                AudioFrame frame;
                while (audio->fromLine.pop(frame))
                    recorded.insert(recorded.end(), frame.begin(), frame.end());
                std::size_t at = 0;
                while (pending.size() - at >= std::size_t(kFrameSamples)) {
                    AudioFrame out;
                    std::copy_n(pending.begin() + std::ptrdiff_t(at), kFrameSamples, out.begin());
                    if (!audio->toLine.push(out))
                        break;
                    at += kFrameSamples;
                }
                pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
            }
            return done();
        },
        std::uint32_t(timeoutMs));
}

void SipLineFixture::feed(const std::vector<std::int16_t> &samples)
{
    append(pending, samples);
}

std::vector<char> SipLineFixture::digits() const
{
    std::vector<char> out;
    for (const LineMessage &m : messages)
        if (m.kind == LineMessageKind::MonitorDigits)
            out.push_back(char(m.param1));
    return out;
}

} // namespace tollvane::line::sip::test
