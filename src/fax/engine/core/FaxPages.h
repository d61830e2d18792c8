#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The files of one fax call: the TIFF-F files spandsp reads and writes, made from and
// turned back into our fax page files by our own page-file code.
namespace tollvane::fax::pages {

// A new, empty temporary file in `folder` (made when missing) named by the temporaries'
// pattern. Throws FaxError when it cannot be made or its path is too long for spandsp.
QString makeTemporary(const QString &folder);

bool isTiffName(const QString &path);

// The TIFF to hand spandsp for sending `file`: a TIFF is used as it is, a fax page file
// is converted into `temporary`. Throws FaxError.
QString prepareSend(const QString &file, const QString &temporary);

// Pages (directories) in a TIFF file; 0 when it cannot be read.
int tiffPageCount(const QString &tiff);

// Stores the listed pages (0-based indexes) of the received TIFF in `destination`, as a
// TIFF or a fax page file by its extension. Written beside the destination and renamed
// into place, so that no partial file ever carries the name. Throws FaxError.
void storeReceived(const QString &tiff, const std::vector<int> &pages, const QString &destination,
                   const QByteArray &remoteId, const QString &tempFolder);

} // namespace tollvane::fax::pages
