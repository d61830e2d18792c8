#include "app/SingleInstance.h"

#include "platform/ErrorReport.h"
#include "platform/HomeFolder.h"
#include "platform/LocalSocket.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tollvane::app {
namespace {
constexpr qsizetype kMaxRequestBytes = 16384; // a number or a file path (4096 bytes at most) in a little JSON
const QString kSocketName = QStringLiteral("tollvane-instance.sock");
const QString kLockName = QStringLiteral("tollvane-instance.lock");
} // namespace

QString numberFromTelUri(const QString &uri)
{
    QString rest = uri.mid(4); // after "tel:"
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    rest = rest.section(QLatin1Char(';'), 0, 0);
    rest = QUrl::fromPercentEncoding(rest.toUtf8());
    QString number;
    for (const QChar ch : rest)
        if (!QStringLiteral("-.() \t").contains(ch))
            number += ch;
    return number;
}

std::optional<QString> numberFromArguments(const QStringList &arguments)
{
    std::optional<QString> number;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = numberFromTelUri(a);
        else if (a == QLatin1String("--dial") && i + 1 < arguments.size())
            number = arguments[++i];
        else if (a.startsWith(QLatin1String("--dial=")))
            number = a.mid(7);
    }
    return number;
}

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_socketPath(QDir(folder).absoluteFilePath(kSocketName)),
      m_lockPath(QDir(folder).absoluteFilePath(kLockName))
{
}

SingleInstance::~SingleInstance()
{
    m_server.reset(); // closes and removes its socket file
    if (m_lockFd >= 0) {
        // Removed while still locked, so no later start can lock a file on its way out.
        ::unlink(QFile::encodeName(m_lockPath).constData());
        ::close(m_lockFd);
    }
}

bool SingleInstance::lock()
{
    // The kernel drops the lock with its holder: a dead program's file is stale on its own,
    // without the program writing (and flushing to disk) anything before its window shows.
    const QByteArray path = QFile::encodeName(m_lockPath);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Not another program's doing: this one may not have the file at all.
            m_error = QStringLiteral("cannot lock the home folder: %1: %2")
                          .arg(m_lockPath, home::systemErrorText(errno));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK)
                m_error = QStringLiteral("cannot lock the home folder: %1: %2")
                              .arg(m_lockPath, home::systemErrorText(error));
            return false;
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_lockFd = fd;
            return true;
        }
        // The program that held it removed the file as this one opened it: take the new one.
        ::close(fd);
    }
    return false;
}

bool SingleInstance::becomePrimary()
{
    m_error.clear();
    if (!lock())
        return false;
    // The lock is ours: any socket file left is a dead program's, and listen replaces it.
    m_server = std::make_unique<local::Server>();
    if (!m_server->listen(m_socketPath, S_IRWXU)) {
        // Still the program of this folder; later starts just cannot reach it.
        reportError(
            QStringLiteral("tollvane: cannot listen on %1: %2").arg(m_socketPath, m_server->errorString()));
        return true;
    }
    connect(m_server.get(), &local::Server::newConnection, this, [this] { guarded([this] { accept(); }); });
    return true;
}

void SingleInstance::accept()
{
    while (std::unique_ptr<local::Connection> owned = m_server->nextPendingConnection()) {
        local::Connection *connection = owned.release();
        connection->setParent(this);
        connect(connection, &local::Connection::disconnected, connection, &QObject::deleteLater);
        connect(connection, &local::Connection::readyRead, connection,
                [this, connection] { guarded([this, connection] { readFrom(connection); }); });
    }
}

void SingleInstance::readFrom(local::Connection *connection)
{
    if (!connection->canReadLine()) {
        if (connection->bytesAvailable() > kMaxRequestBytes)
            connection->abort();
        return;
    }
    QByteArray line = connection->readAll();
    line.truncate(std::min(line.indexOf('\n'), kMaxRequestBytes));
    connection->write("ok\n");
    connection->closeAfterWriting();
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    InstanceRequest request;
    request.number = o.value(QLatin1String("dial")).toString();
    request.faxFile = o.value(QLatin1String("fax")).toString();
    request.sendFax = o.contains(QLatin1String("faxTo"));
    request.faxTo = o.value(QLatin1String("faxTo")).toString();
    request.receiveFax = o.value(QLatin1String("faxReceive")).toBool();
    if (m_receiver)
        m_receiver(request);
}

bool SingleInstance::handOver(const InstanceRequest &request, int timeoutMs)
{
    // The first program may still be starting: try until it listens.
    local::BlockingClient client;
    for (int waited = 0; !client.connectTo(m_socketPath); waited += 100) {
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(100);
    }
    QJsonObject o;
    if (!request.number.isEmpty())
        o.insert(QStringLiteral("dial"), request.number);
    if (!request.faxFile.isEmpty())
        o.insert(QStringLiteral("fax"), request.faxFile);
    if (request.sendFax)
        o.insert(QStringLiteral("faxTo"), request.faxTo);
    if (request.receiveFax)
        o.insert(QStringLiteral("faxReceive"), true);
    if (!client.writeAll(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n', timeoutMs))
        return false;
    const std::optional<QByteArray> answer = client.readLine(timeoutMs);
    return answer && answer->startsWith("ok");
}

} // namespace tollvane::app
