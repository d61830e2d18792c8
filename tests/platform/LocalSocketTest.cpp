#include "platform/LocalSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tollvane::local;
using Status = Connection::Line::Status;

namespace {

// A connection on one end of a socket pair; the test plays the peer with the raw other end.
struct Pair {
    std::unique_ptr<Connection> connection;
    int peer = -1;
    int readyReads = 0;
    int disconnects = 0;

    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        connection = std::make_unique<Connection>(fds[0]);
        peer = fds[1];
        QObject::connect(connection.get(), &Connection::readyRead, [this] { ++readyReads; });
        QObject::connect(connection.get(), &Connection::disconnected, [this] { ++disconnects; });
    }
    ~Pair() { closePeer(); }
    void send(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(peer, bytes.constData(), bytes.size()), bytes.size());
    }
    void closePeer()
    {
        if (peer >= 0)
            ::close(peer);
        peer = -1;
    }
    // Everything the peer can read until the connection closes its end.
    QByteArray drainPeer()
    {
        QByteArray all;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(peer, buffer, sizeof(buffer));
            if (n <= 0)
                return all;
            all.append(buffer, n);
        }
    }
};

// A socket file whose program is gone: bound, then the socket closed.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, QFile::encodeName(path).constData(), sizeof(a.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    ::close(fd);
}

} // namespace

TEST(LocalSocket, LinesAreCutAtTheNewlineAndCappedWhetherFinishedOrNot)
{
    struct Case {
        QByteArray arrived;
        Status status;
        QByteArray text;
    };
    const Case cases[] = {
        {"status\n", Status::Complete, "status"},
        {"status\r\n", Status::Complete, "status"},
        {"\n", Status::Complete, ""},
        {"stat", Status::Incomplete, ""},
        {QByteArray(8, 'x') + '\n', Status::Complete, QByteArray(8, 'x')},   // at the cap
        {QByteArray(8, 'x') + "\r\n", Status::Complete, QByteArray(8, 'x')}, // "\r" not counted
        {QByteArray(9, 'x') + '\n', Status::TooLong, ""},
        {QByteArray(8, 'x'), Status::Incomplete, ""}, // may still end in time
        {QByteArray(9, 'x'), Status::TooLong, ""},    // cannot
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arrived.toStdString());
        Pair p;
        p.send(c.arrived);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return p.connection->bytesAvailable() == c.arrived.size(); }, 2000));
        const Connection::Line line = p.connection->readLine(8);
        EXPECT_EQ(line.status, c.status);
        EXPECT_EQ(line.text, c.text);
    }
    Pair p;
    p.send("one\ntwo\nthr");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.connection->bytesAvailable() == 11; }, 2000));
    EXPECT_EQ(p.connection->readLine(8).text, "one");
    EXPECT_EQ(p.connection->readLine(8).text, "two");
    EXPECT_EQ(p.connection->readLine(8).status, Status::Incomplete);
    EXPECT_EQ(p.connection->readAll(), "thr");
}

TEST(LocalSocket, APeerThatVanishesIsNoticedAfterItsLastBytesAndWritesToItAreHarmless)
{
    Pair p;
    p.send("last words\n");
    p.closePeer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.disconnects > 0; }, 2000));
    EXPECT_EQ(p.connection->readLine(64).text, "last words") << "bytes before the end are kept";
    EXPECT_GE(p.readyReads, 1);
    EXPECT_FALSE(p.connection->isOpen());
    p.connection->write("anyone?\n"); // no SIGPIPE, no second disconnect
    QTest::qWait(50);
    EXPECT_EQ(p.disconnects, 1);

    // Gone while we write: the send fails, the connection closes, and disconnected()
    // still comes from the event loop, not from inside write().
    Pair q;
    q.closePeer();
    q.connection->write("hello\n");
    EXPECT_EQ(q.disconnects, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.disconnects > 0; }, 2000));
    EXPECT_FALSE(q.connection->isOpen());
}

TEST(LocalSocket, WritesThatWouldBlockAreKeptAndSentInOrderBeforeTheClose)
{
    Pair p;
    QByteArray sent;
    for (int i = 0; sent.size() < 4 * 1024 * 1024; ++i)
        sent += QByteArray::number(i) + '\n';
    p.connection->write(sent.left(1000));
    p.connection->write(sent.mid(1000));
    EXPECT_GT(p.connection->bytesToWrite(), 0) << "the peer does not read yet: the socket is full";
    p.connection->closeAfterWriting();
    EXPECT_TRUE(p.connection->isOpen()) << "open until the rest is out";

    QByteArray received;
    std::thread reader([&] { received = p.drainPeer(); }); // reads until our end closes
    const bool closed = QTest::qWaitFor([&] { return p.disconnects > 0; }, 10000);
    reader.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(p.connection->bytesToWrite(), 0);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST(LocalSocket, ServerReplacesAStaleFileLeavesNoWiderModeAndAnswersABlockingClient)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.sock"));
    leaveStaleSocket(path);
    EXPECT_FALSE(isServing(path)) << "a socket file without a program";
    EXPECT_FALSE(isServing(dir.filePath(QStringLiteral("missing.sock"))));

    const mode_t oldMask = ::umask(0); // the mode must not depend on a strict umask
    Server server;
    const bool listening = server.listen(path, S_IRUSR | S_IWUSR);
    ::umask(oldMask);
    ASSERT_TRUE(listening) << server.errorString().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(isServing(path));

    std::vector<std::unique_ptr<Connection>> accepted;
    QObject::connect(&server, &Server::newConnection, [&] {
        while (auto c = server.nextPendingConnection()) {
            Connection *raw = c.get();
            QObject::connect(raw, &Connection::readyRead, [raw] {
                if (raw->readLine(64).text == "ping") {
                    raw->write("pong\n");
                    raw->closeAfterWriting();
                }
            });
            accepted.push_back(std::move(c));
        }
    });

    // The client blocks, so it runs where a later start would: elsewhere.
    std::optional<QByteArray> answer, silence;
    std::atomic<bool> done{false};
    std::thread client([&] {
        BlockingClient c;
        if (c.connectTo(path) && c.writeAll("ping\n", 2000))
            answer = c.readLine(2000);
        BlockingClient quiet;
        if (quiet.connectTo(path) && quiet.writeAll("hello\n", 2000))
            silence = quiet.readLine(200); // nobody answers that
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 5000);
    client.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(accepted.size(), 3u) << "isServing's probe, then the two clients";
    EXPECT_EQ(answer, QByteArray("pong"));
    EXPECT_EQ(silence, std::nullopt);

    server.close();
    EXPECT_FALSE(QFile::exists(path)) << "the socket file goes with the server";
    BlockingClient late;
    EXPECT_FALSE(late.connectTo(path));
}
