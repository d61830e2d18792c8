#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

// Unix-domain stream sockets on Qt Core alone: a listening socket in a folder, the
// connections it accepts, and a blocking client for short exchanges. Qt Network brings
// a large set of libraries into the program's start-up; the program only ever needs a
// socket file in its home folder. Connections are event driven (socket notifiers, so
// an idle connection costs nothing) and belong to the thread that made them.
namespace tollvane::local {

class Connection : public QObject {
    Q_OBJECT
public:
    // Takes over the connected socket `fd` (made non-blocking here).
    explicit Connection(int fd, QObject *parent = nullptr);
    ~Connection() override;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Open until closed here or by the peer. disconnected() comes once, from the event
    // loop (never from inside write() or abort()), so a handler may delete the connection.
    bool isOpen() const { return m_fd >= 0; }

    // What has arrived and not been taken yet.
    qsizetype bytesAvailable() const { return m_input.size(); }
    bool canReadLine() const { return m_input.contains('\n'); }
    QByteArray readAll();

    struct Line {
        enum class Status { Incomplete, Complete, TooLong };
        Status status = Status::Incomplete;
        QByteArray text; // without "\n" and a "\r" before it
    };
    // The next line. TooLong when it (finished or still arriving) is longer than
    // `maxBytes`; the rest stays unread then.
    Line readLine(qsizetype maxBytes);

    // Queues `bytes` and sends what the socket takes now; the rest goes out as the peer
    // reads. Ignored once the connection is closed or closing.
    void write(const QByteArray &bytes);
    qsizetype bytesToWrite() const { return m_output.size() - m_outputSent; }
    // Closes once everything written has gone out; nothing more is read.
    void closeAfterWriting();
    // Closes at once; unsent output is dropped.
    void abort();

signals:
    void readyRead();
    void disconnected();

private:
    void onReadable();
    void onWritable();
    bool flushOutput(); // false on a fatal error (the connection is then closed)
    void closeNow();
    void updateWriteNotifier();

    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_input;
    QByteArray m_output;
    qsizetype m_outputSent = 0;
    bool m_closing = false;
    bool m_disconnectPosted = false;
};

class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(QObject *parent = nullptr);
    ~Server() override; // closes and removes the socket file

    // Listens on the absolute `path`, the socket file created with `mode` (no moment
    // with wider access). An existing file at `path` is replaced: callers decide first
    // whether it is stale.
    bool listen(const QString &path, mode_t mode);
    void close();
    bool isListening() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // The next accepted connection (owned by the caller), or null.
    std::unique_ptr<Connection> nextPendingConnection();

signals:
    void newConnection();

private:
    void onAcceptable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_path;
    QString m_error;
    std::vector<std::unique_ptr<Connection>> m_pending;
};

// True when a program listens on the socket at `path` right now (a stale file, a
// missing one or one that is not a socket: false). Does not block.
bool isServing(const QString &path);

// A blocking client of a local socket, for a short request and its answer; usable on
// any thread, no event loop needed.
class BlockingClient {
public:
    BlockingClient() = default;
    ~BlockingClient();
    BlockingClient(const BlockingClient &) = delete;
    BlockingClient &operator=(const BlockingClient &) = delete;

    // False when nobody listens at `path`.
    bool connectTo(const QString &path);
    bool writeAll(const QByteArray &bytes, int timeoutMs);
    // One line (without "\n"), or nothing when none came within `timeoutMs`. A peer
    // that closes after a last unfinished line gives that line.
    std::optional<QByteArray> readLine(int timeoutMs, qsizetype maxBytes = 4096);
    void close();

private:
    int m_fd = -1;
    QByteArray m_input;
};

} // namespace tollvane::local
