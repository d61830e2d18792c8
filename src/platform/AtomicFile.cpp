#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tollvane {

FileWriteError::FileWriteError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failWith(const QString &path, const char *step, int error)
{
    throw FileWriteError(
        QStringLiteral("%1: cannot %2: %3").arg(path, QLatin1String(step), systemText(error)));
}

// Removes the temporary file unless it was renamed into place.
struct TempFile {
    QByteArray name;
    int fd = -1;
    bool placed = false;
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!placed && !name.isEmpty())
            ::unlink(name.constData());
    }
};
} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes, mode_t newFileMode, Durability durability)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    TempFile temp;
    QByteArray pattern = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    temp.fd = ::mkstemp(pattern.data());
    if (temp.fd < 0)
        failWith(path, "create a temporary file", errno);
    temp.name = pattern;

    struct stat old {};
    const mode_t mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : newFileMode;
    if (::fchmod(temp.fd, mode) != 0)
        failWith(path, "set permissions", errno);

    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(temp.fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(path, "write", errno);
        }
        at += n;
        left -= n;
    }
    if (durability == Durability::Flushed && ::fsync(temp.fd) != 0)
        failWith(path, "flush", errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0)
        failWith(path, "close", errno);
    if (::rename(temp.name.constData(), target.constData()) != 0)
        failWith(path, "replace", errno);
    temp.placed = true;

    if (durability == Durability::Buffered)
        return;
    // Make the rename itself durable; a failure here no longer endangers the old contents.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace tollvane
