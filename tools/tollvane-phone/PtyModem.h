#pragma once

#include "fax/engine/FaxModem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// tollvane-phone modem: a class 1 fax modem for fax programs (efax, HylaFAX, mgetty) on a
// pseudo-terminal, whose line is a far end of the running program's simulated exchange.
// ATD calls our line; a call our line places to --number rings the terminal with RING,
// and ATA answers it. The modem itself is spandsp's T.31 (FaxModem).
namespace tollvane::phone {

// One connection to the program's control socket: requests out, events in.
class ProgramLink : public QObject {
    Q_OBJECT
public:
    explicit ProgramLink(const QString &socketPath, QObject *parent = nullptr);
    bool connected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    void send(const QJsonObject &request);

signals:
    void event(const QJsonObject &event);
    void refused(const QString &command, const QString &error);
    void gone();

private:
    void readAll();
    QLocalSocket m_socket;
    QByteArray m_input;
};

class PtyModem : public QObject, public fax::FaxModemHost {
    Q_OBJECT
public:
    using Print = std::function<void(const QJsonObject &)>;
    PtyModem(QString socketPath, QString linkPath, QString number, Print print);
    ~PtyModem() override;

    // Opens the terminal, links it at the path and connects to the program; false with
    // `error` set when any of it fails.
    bool start(QString *error);

signals:
    void finished(int exitCode);

private:
    enum class Call { None, Dialling, RingingIn, Through };

    void modemOutput(const QByteArray &bytes) override;
    void modemControl(fax::ModemControl op, const QByteArray &number) override;

    void readTerminal();
    void writeTerminal();
    void checkTerminal();
    void terminalClosed();
    void onEvent(ProgramLink *link, const QJsonObject &event);
    void onAudio(ProgramLink *link, const QJsonObject &event);
    void endCall(bool byFarEnd);
    void dropCallLink();

    QString m_socketPath, m_linkPath, m_number;
    Print m_print;
    int m_master = -1;
    QString m_slaveName;
    bool m_terminalOpen = false;
    std::unique_ptr<QSocketNotifier> m_readable, m_writable;
    QTimer m_presence;    // looks for a fax program opening the terminal
    QByteArray m_pending; // for the terminal, when it cannot take more yet
    std::unique_ptr<fax::FaxModem> m_modem;
    std::unique_ptr<ProgramLink> m_route; // our --number on the exchange
    std::unique_ptr<ProgramLink> m_call;  // a call the modem dialled
    ProgramLink *m_active = nullptr;      // the link of the call in progress
    Call m_state = Call::None;
    int m_rings = 0;
    bool m_flowStopped = false;
};

// Runs the modem until SIGINT/SIGTERM or the program going away; returns the exit code.
int runModem(const QString &socketPath, const QString &linkPath, const QString &number);

} // namespace tollvane::phone
