#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// TIFF-F interchange (bilevel, CCITT Group 3 one-dimensional, one directory per page)
// through libtiff. The fax engine hands pages across as such files, and users export
// and import faxes with them. Page order and vertical resolution are kept; 2048-pixel
// pages stay 2048 pixels wide. Failures throw FaxError.
namespace tollvane::fax {

// Writes every page of the fax page file as one TIFF page; returns the page count.
int faxToTiff(const QString &faxPath, const QString &tiffPath);

// Writes every page of a bilevel TIFF as one fax page (no margin, exact pixels); pages
// up to 1728 pixels wide are padded with white to 1728, wider ones become 2048-pixel
// pages (cut at 2048); 150 lines per inch or more is fine resolution. Returns the page count.
int tiffToFax(const QString &tiffPath, const QString &faxPath, const QByteArray &stationId = {});

// The same for the TIFF pages whose 0-based indexes are listed (all of them when the list
// is empty), in file order. Returns the page count written.
int tiffPagesToFax(const QString &tiffPath, const QString &faxPath, const std::vector<int> &pageIndexes,
                   const QByteArray &stationId = {});

} // namespace tollvane::fax
