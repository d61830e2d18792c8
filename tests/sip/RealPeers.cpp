#include "RealPeers.h"

#include "SipPeer.h"
#include "platform/MessagePump.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tollvane::line::sip::test {

namespace {

constexpr const char *kKamailioConfig = R"cfg(#!KAMAILIO
debug=2
log_stderror=yes
fork=yes
children=1
tcp_children=1
auto_aliases=no
listen=udp:127.0.0.1:@PORT@
listen=tcp:127.0.0.1:@PORT@
mpath="/usr/lib/x86_64-linux-gnu/kamailio/modules/"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "xlog.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "auth.so"
loadmodule "kex.so"
loadmodule "corex.so"
loadmodule "stun.so"
modparam("usrloc", "db_mode", 0)
modparam("registrar", "min_expires", 1)
request_route {
    if (!mf_process_maxfwd_header("10")) { sl_send_reply("483", "Too Many Hops"); exit; }
    if (has_totag()) {
        if (loose_route() || is_method("ACK|BYE|CANCEL|INFO")) { t_relay(); exit; }
        sl_send_reply("404", "Not here"); exit;
    }
    if (is_method("CANCEL")) { if (t_check_trans()) t_relay(); exit; }
    if (is_method("REGISTER")) {
        $avp(pw) = "@PASSWORD@";
        if (!pv_www_authenticate("$td", "$avp(pw)", "0")) {
            xlog("L_NOTICE", "REGISTER challenged for $fU\n");
            www_challenge("$td", "0");
            exit;
        }
        save("location");
        exit;
    }
    record_route();
    if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }
    t_relay();
}
)cfg";

// Its own session, so that stopping it takes the children it forks along; and it goes
// when the test program goes, also when that is killed.
void startInOwnGroup(QProcess &process)
{
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

void stopGroup(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t pid = pid_t(process.processId());
    ::kill(-pid, SIGTERM);
    if (!process.waitForFinished(3000)) {
        ::kill(-pid, SIGKILL);
        process.waitForFinished(2000);
    }
    ::kill(-pid, SIGKILL); // children that outlived their parent
}

bool udpPortTaken(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0;
    ::close(fd);
    return taken;
}

} // namespace

bool haveKamailio()
{
    return !QStandardPaths::findExecutable(QStringLiteral("kamailio"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty();
}

bool haveBaresip()
{
    return !QStandardPaths::findExecutable(QStringLiteral("baresip")).isEmpty();
}

Kamailio::Kamailio() : m_port(freeUdpPort())
{
    writeConfig();
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    startInOwnGroup(m_process);
}

void Kamailio::writeConfig()
{
    QString config = QString::fromLatin1(kKamailioConfig);
    config.replace(QStringLiteral("@PORT@"), QString::number(m_port));
    config.replace(QStringLiteral("@PASSWORD@"), QString::fromLatin1(kPassword));
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("kamailio.cfg")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(config.toUtf8());
}

Kamailio::~Kamailio()
{
    stop();
}

bool Kamailio::start()
{
    // Tests run side by side: the port chosen for the first start may be taken by another
    // test's peer before kamailio binds it, and then a fresh port is tried. A restart
    // keeps its port, as a registrar coming back does.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (launch()) {
            m_started = true;
            return true;
        }
        if (m_started || !log().contains(QLatin1String("Address already in use")))
            return false;
        stopGroup(m_process);
        m_port = freeUdpPort();
        writeConfig();
    }
    return false;
}

bool Kamailio::launch()
{
    m_log.clear();
    const QString dir = m_dir.path();
    m_process.start(QStandardPaths::findExecutable(QStringLiteral("kamailio"),
                                                   {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}),
                    {QStringLiteral("-f"), dir + QStringLiteral("/kamailio.cfg"), QStringLiteral("-DD"),
                     QStringLiteral("-E"), QStringLiteral("-w"), dir, QStringLiteral("-Y"), dir,
                     QStringLiteral("-P"), dir + QStringLiteral("/kamailio.pid")});
    if (!m_process.waitForStarted(5000))
        return false;
    const bool settled = waitUntil(
        [this] {
            return m_process.state() == QProcess::NotRunning ||
                   (udpPortTaken(m_port) && log().contains(QLatin1String("INFO")));
        },
        8000);
    return settled && m_process.state() == QProcess::Running;
}

void Kamailio::stop()
{
    log();
    stopGroup(m_process);
}

QString Kamailio::log() const
{
    m_log += QString::fromLocal8Bit(const_cast<QProcess &>(m_process).readAll());
    return m_log;
}

int Kamailio::challenges() const
{
    return int(log().count(QLatin1String("REGISTER challenged for")));
}

Baresip::Baresip(const Kamailio &registrar, const QString &speech)
    : m_sipPort(freeUdpPort()), m_ctrlPort(freeUdpPort())
{
    // A range, not one pair: baresip tries random ports within it, so a port another test
    // took meanwhile only costs it one more try instead of failing the call.
    constexpr int kRtpPorts = 40;
    const std::uint16_t rtp = freeUdpPort(kRtpPorts);
    const QString config = QStringLiteral("poll_method epoll\n"
                                          "sip_listen 127.0.0.1:%1\n"
                                          "audio_player aubridge,nowhere\n"
                                          "audio_alert aubridge,nowhere\n"
                                          "audio_source aufile,%2\n"
                                          "module_path /usr/lib/baresip/modules\n"
                                          "module g711.so\n"
                                          "module aufile.so\n"
                                          "module aubridge.so\n"
                                          "module ctrl_tcp.so\n"
                                          "module_app account.so\n"
                                          "module_app menu.so\n"
                                          "ctrl_tcp_listen 127.0.0.1:%3\n"
                                          "rtp_ports %4-%5\n")
                               .arg(m_sipPort)
                               .arg(speech)
                               .arg(m_ctrlPort)
                               .arg(rtp)
                               .arg(rtp + kRtpPorts - 1);
    QDir dir(m_dir.path());
    QFile c(dir.filePath(QStringLiteral("config")));
    if (c.open(QIODevice::WriteOnly))
        c.write(config.toUtf8());
    QFile a(dir.filePath(QStringLiteral("accounts")));
    if (a.open(QIODevice::WriteOnly))
        a.write(QStringLiteral("<sip:2002@%1>;auth_pass=%2;answermode=manual\n")
                    .arg(registrar.domain(), QString::fromLatin1(kPassword))
                    .toUtf8());
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    startInOwnGroup(m_process);
}

Baresip::~Baresip()
{
    stopGroup(m_process);
}

bool Baresip::start()
{
    m_process.start(QStringLiteral("baresip"), {QStringLiteral("-f"), m_dir.path()});
    if (!m_process.waitForStarted(5000))
        return false;
    return waitOutput(QStringLiteral("200 OK"), 10000);
}

bool Baresip::command(const QString &name, const QString &params)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_ctrlPort);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    // A netstring holding a JSON object, as ctrl_tcp reads its commands.
    const QByteArray json =
        QStringLiteral("{\"command\":\"%1\",\"params\":\"%2\",\"token\":\"t\"}").arg(name, params).toUtf8();
    const QByteArray frame = QByteArray::number(json.size()) + ':' + json + ',';
    const bool sent = ::send(fd, frame.constData(), size_t(frame.size()), 0) == frame.size();
    // Its answer tells the command ran; the connection may then go.
    waitUntil(
        [fd] {
            char buffer[512];
            return ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0;
        },
        2000);
    ::close(fd);
    return sent;
}

bool Baresip::waitOutput(const QString &text, int timeoutMs)
{
    return waitUntil([&] { return output().contains(text); }, std::uint32_t(timeoutMs));
}

QString Baresip::output() const
{
    m_output += QString::fromLocal8Bit(const_cast<QProcess &>(m_process).readAll());
    return m_output;
}

} // namespace tollvane::line::sip::test
