#include "platform/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

namespace tollvane::home {

HomeFolderError::HomeFolderError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QStringList shippedFiles()
{
    // phoneset.ini is the first start's settings: the line answers after two rings with
    // the shipped greeting, on the only line there is, until the user saves their own.
    return {QStringLiteral("ask.wav"), QStringLiteral("ph.wav"), QStringLiteral("静音.wav"),
            QStringLiteral("readme.txt"), QStringLiteral("phoneset.ini")};
}

QString defaultHomeFolder()
{
    // GenericDataLocation is $XDG_DATA_HOME when set (and absolute), else ~/.local/share.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/tollvane");
}

QString systemErrorText(int error)
{
    // "Permission denied" reads as part of a sentence: "...: permission denied".
    QString text = qt_error_string(error);
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower())
        text[0] = text[0].toLower();
    return text;
}

namespace {
bool holdsShippedFiles(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : shippedFiles())
        if (!QFileInfo(dir.filePath(name)).isFile())
            return false;
    // The desktop entry tells our share folder from any other folder with such names.
    return QFileInfo(dir.filePath(QStringLiteral("tollvane.desktop"))).isFile();
}
} // namespace

QString findShareFolder(const QString &programFolder)
{
    if (programFolder.isEmpty())
        return {};
    QDir dir(QFileInfo(programFolder).absoluteFilePath());
    // An installed program sits one level below its prefix, a build-tree one a few more.
    for (int level = 0; level < 6; ++level) {
        for (const QString &candidate :
             {dir.filePath(QStringLiteral("share/tollvane")), dir.filePath(QStringLiteral("share"))})
            if (holdsShippedFiles(candidate))
                return QDir(candidate).absolutePath();
        if (!dir.cdUp())
            break;
    }
    return {};
}

Prepared prepare(const QString &folder, const QString &shareFolder)
{
    Prepared result;
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (!QDir().mkpath(absolute) || !QFileInfo(absolute).isDir())
        throw HomeFolderError(QStringLiteral("cannot create the home folder %1").arg(absolute));
    // A folder we may not write to (a read-only mount, another user's folder) would
    // fail every message, log and setting later on, and the one-program lock first.
    if (::access(QFile::encodeName(absolute).constData(), W_OK | X_OK) != 0)
        throw HomeFolderError(
            QStringLiteral("cannot write to the home folder %1: %2").arg(absolute, systemErrorText(errno)));
    const QDir home(absolute);
    for (const QString &name : shippedFiles()) {
        const QString target = home.filePath(name);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue; // the user's own copy, whatever it holds
        const QString source = shareFolder.isEmpty() ? QString() : QDir(shareFolder).filePath(name);
        // QFile::copy never overwrites, so a file that appears meanwhile survives too.
        if (source.isEmpty() || !QFile::copy(source, target)) {
            result.missing << name;
            continue;
        }
        // An installed share folder may be read-only; the user's copy must not be.
        QFile::setPermissions(target,
                              QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        result.copied << name;
    }
    if (!QDir::setCurrent(absolute))
        throw HomeFolderError(QStringLiteral("cannot enter the home folder %1").arg(absolute));
    result.folder = absolute;
    return result;
}

} // namespace tollvane::home
