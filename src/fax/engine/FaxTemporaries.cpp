#include "fax/engine/FaxEndpoint.h"

#include <QDir>
#include <QFile>

namespace tollvane::fax {

QString faxTemporaryFolder(const QString &home)
{
    return QDir(home).absoluteFilePath(QStringLiteral("tmp"));
}

int removeLeftoverFaxTemporaries(const QString &folder)
{
    // A fax call removes its own files when it ends; anything matching here was left
    // by a program that did not get there (killed, crashed, the machine went down).
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    int removed = 0;
    const QStringList names =
        dir.entryList({faxTemporaryPattern()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace tollvane::fax
