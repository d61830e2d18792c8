#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// Real SIP software from Debian as the SIP line's peers, each started on free loopback
// ports in a folder of its own and stopped with the test: kamailio as a registrar with
// digest authentication (every user's password is kPassword) that routes calls to the
// registered users and answers STUN on its port, and baresip as a softphone registered there as "2002",
// driven through its ctrl_tcp command socket.
namespace tollvane::line::sip::test {

constexpr const char *kPassword = "secret-4711";

bool haveKamailio();
bool haveBaresip();

class Kamailio {
public:
    Kamailio();
    ~Kamailio();
    // Starts it (again after stop(), on the same port); false when it does not come up.
    bool start();
    void stop();
    std::uint16_t port() const { return m_port; }
    QString domain() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // REGISTER requests it challenged since it was (re)started.
    int challenges() const;
    QString log() const;

private:
    void writeConfig();
    bool launch();

    QTemporaryDir m_dir;
    QProcess m_process;
    std::uint16_t m_port;
    bool m_started = false; // it has been up once: its port is the registrar's for good
    mutable QString m_log;
};

class Baresip {
public:
    // `speech`: the wave file it plays into a call once it is up.
    Baresip(const Kamailio &registrar, const QString &speech);
    ~Baresip();
    bool start(); // true once it has registered
    // A ctrl_tcp command ("dial", "accept", "hangup", "sndcode") with its parameter.
    bool command(const QString &name, const QString &params = {});
    // Waits (running the event loop) until its output holds `text`.
    bool waitOutput(const QString &text, int timeoutMs);
    QString output() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    std::uint16_t m_sipPort;
    std::uint16_t m_ctrlPort;
    mutable QString m_output;
};

} // namespace tollvane::line::sip::test
