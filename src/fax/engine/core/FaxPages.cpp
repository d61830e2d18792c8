#include "fax/engine/core/FaxPages.h"

#include "fax/FaxError.h"
#include "fax/TiffInterchange.h"
#include "fax/engine/FaxEndpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <tiffio.h>

namespace tollvane::fax::pages {

namespace {

// spandsp keeps the file names of a call in 256-byte buffers.
constexpr int kMaxSpandspPath = 250;

int quietTiffHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

} // namespace

QString makeTemporary(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw FaxError(FaxErrorKind::FileSystem, QStringLiteral("cannot make the folder %1").arg(folder));
    QString pattern = faxTemporaryPattern();
    pattern.replace(u'*', QStringLiteral("XXXXXX"));
    QTemporaryFile file(QDir(folder).absoluteFilePath(pattern));
    file.setAutoRemove(false);
    if (!file.open())
        throw FaxError(
            FaxErrorKind::FileSystem,
            QStringLiteral("cannot make a temporary file in %1: %2").arg(folder, file.errorString()));
    const QString path = file.fileName();
    file.close();
    if (QFile::encodeName(path).size() > kMaxSpandspPath) {
        QFile::remove(path);
        throw FaxError(FaxErrorKind::FileSystem,
                       QStringLiteral("the temporary folder's path is too long: %1").arg(folder));
    }
    return path;
}

bool isTiffName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
}

QString prepareSend(const QString &file, const QString &temporary)
{
    if (!QFileInfo(file).isFile())
        throw FaxError(FaxErrorKind::FileSystem, QStringLiteral("no such file: %1").arg(file));
    if (isTiffName(file)) {
        if (QFile::encodeName(file).size() > kMaxSpandspPath) {
            // spandsp could not take the name: hand it a copy under a short one.
            QFile::remove(temporary);
            if (!QFile::copy(file, temporary))
                throw FaxError(FaxErrorKind::FileSystem, QStringLiteral("cannot copy %1").arg(file));
            return temporary;
        }
        return file;
    }
    faxToTiff(file, temporary);
    return temporary;
}

int tiffPageCount(const QString &tiff)
{
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, quietTiffHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, quietTiffHandler, nullptr);
    TIFF *t = TIFFOpenExt(QFile::encodeName(tiff).constData(), "r", opts);
    TIFFOpenOptionsFree(opts);
    if (!t)
        return 0;
    const int n = TIFFNumberOfDirectories(t);
    TIFFClose(t);
    return n;
}

void storeReceived(const QString &tiff, const std::vector<int> &pages, const QString &destination,
                   const QByteArray &remoteId, const QString &tempFolder)
{
    const QFileInfo target(destination);
    // Written next to the destination, so that the rename stays on one file system.
    const QString part = makeTemporary(target.absolutePath());
    QString faxFile = part;
    QString tiffFile;
    try {
        if (isTiffName(destination)) {
            // Through our page file, so a TIFF out holds what a fax page file would.
            faxFile = makeTemporary(tempFolder);
            tiffPagesToFax(tiff, faxFile, pages, remoteId.left(20));
            faxToTiff(faxFile, part);
            QFile::remove(faxFile);
        } else {
            tiffPagesToFax(tiff, part, pages, remoteId.left(20));
        }
    } catch (...) {
        QFile::remove(part);
        if (faxFile != part)
            QFile::remove(faxFile);
        throw;
    }
    QFile::remove(destination);
    if (!QFile::rename(part, destination)) {
        QFile::remove(part);
        throw FaxError(FaxErrorKind::FileSystem, QStringLiteral("cannot write %1").arg(destination));
    }
}

} // namespace tollvane::fax::pages
