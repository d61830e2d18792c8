#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tollvane::local {
class Connection;
class Server;
} // namespace tollvane::local

// One program per home folder. The first start holds a lock file in the home folder
// and listens on a local socket beside it; a later start with the same home folder
// finds the lock taken, hands its request (bring the window forward, perhaps dial a
// number) to the first one through the socket, and ends.
namespace tollvane::app {

// What a start asks of the running program.
struct InstanceRequest {
    QString number; // empty: only bring the window forward
    // A fax page file or TIFF to show in the fax workspace (an absolute path), and the
    // number to send it to when it is to be sent (sendFax).
    QString faxFile = {};
    bool sendFax = false;
    QString faxTo = {};
    bool receiveFax = false;
};

// The number of "tel:NUMBER", "--dial NUMBER" or "--dial=NUMBER" among the arguments
// (the last one wins), or nothing. A tel: link's visual separators ("-", ".", "(",
// ")", blanks) and its parameters (";...") are dropped and %-escapes decoded, so the
// number reads as it would be typed.
std::optional<QString> numberFromArguments(const QStringList &arguments);
QString numberFromTelUri(const QString &uri);

class SingleInstance : public QObject {
public:
    // `folder`: the home folder.
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the program of the folder (it then listens for
    // later starts); false when another one already is, or when the folder's lock
    // could not be taken at all (then error() says why).
    bool becomePrimary();
    // Why becomePrimary failed without another program holding the folder; empty when
    // one does.
    const QString &error() const { return m_error; }
    // From a later start: gives `request` to the running program. False when it could
    // not be reached.
    bool handOver(const InstanceRequest &request, int timeoutMs = 5000);

    // Called on the GUI thread for every request a later start hands over.
    void setReceiver(std::function<void(const InstanceRequest &)> receiver)
    {
        m_receiver = std::move(receiver);
    }

    QString socketPath() const { return m_socketPath; }

private:
    void accept();
    void readFrom(local::Connection *connection);

    bool lock();

    QString m_socketPath;
    QString m_lockPath;
    int m_lockFd = -1;
    QString m_error;
    std::unique_ptr<local::Server> m_server;
    std::function<void(const InstanceRequest &)> m_receiver;
};

} // namespace tollvane::app
