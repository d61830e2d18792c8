#pragma once

#include "fax/PageDefects.h"

#include <QByteArray>
#include <QString>

#include <vector>

// TIFF-F interchange (bilevel, CCITT Group 3 one-dimensional, one directory per page)
// through libtiff. The fax engine hands pages across as such files, and users export
// and import faxes with them. Page order and vertical resolution are kept; 2048-pixel
// pages stay 2048 pixels wide. Failures throw FaxError.
namespace tollvane::fax {

// Damaged input. Without `defects` a page that cannot be read fails the conversion as
// before, except where noted. With `defects` every page that could be read is written,
// and each one that could not be read whole is listed there instead (in page order).

// Writes every page of the fax page file as one TIFF page; returns the page count
// written. A page with no decodable line is written as one white row (so that the
// pages keep their numbers) and, with `defects`, listed; so is a page cut short by the
// end of the file. Pages missing from a cut file are listed and not written.
int faxToTiff(const QString &faxPath, const QString &tiffPath, PageDefects *defects = nullptr);

// Writes every page of a bilevel TIFF as one fax page (no margin, exact pixels); pages
// up to 1728 pixels wide are padded with white to 1728, wider ones become 2048-pixel
// pages (cut at 2048); 150 lines per inch or more is fine resolution. Returns the page count.
// Without `defects` the conversion stops quietly at a page directory that cannot be
// read (as at the last page); with them, such pages and a page whose rows end early
// (kept up to there) are listed.
int tiffToFax(const QString &tiffPath, const QString &faxPath, const QByteArray &stationId = {},
              PageDefects *defects = nullptr);

// The same for the TIFF pages whose 0-based indexes are listed (all of them when the list
// is empty), in file order. Returns the page count written.
int tiffPagesToFax(const QString &tiffPath, const QString &faxPath, const std::vector<int> &pageIndexes,
                   const QByteArray &stationId = {}, PageDefects *defects = nullptr);

} // namespace tollvane::fax
