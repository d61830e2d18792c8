#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// How a fax page goes onto a printed sheet: the header and footer texts with their
// tags, and the page image fitted into what is left of the printable area at its true
// proportions. Needs a painter only, so it draws on a printer, a PDF writer or an image.
namespace tollvane::fax {

struct PrintTagValues {
    QString fileName;
    int page = 0;
    int pageCount = 0;
    QDateTime when;
};

// A tag runs from "$" to the next space (or the end): "$F" the file name, "$P" the page
// number, "$N" the page count, "$D" the date (short format), "$T" the time (long
// format); any other tag is dropped.
QString expandPrintTags(const QString &text, const PrintTagValues &values);

// Fine pages have twice the lines per inch of standard ones; a fax line is 1728 (or
// 2048) pixels across 215 mm (or 255 mm), 204 pixels per inch.
constexpr double kHorizontalDpi = 204.0;
constexpr double kStandardLpi = 98.0;
constexpr double kFineLpi = 196.0;

// The largest rectangle inside `area`, at its top and centred across, that shows a page
// of `pixels` (width × lines) at its true proportions.
QRectF fitPageInto(QSize pixels, bool fine, const QRectF &area);

struct PrintedPage {
    QImage image; // Format_Mono, as decoded (not halved)
    bool fine = false;
    bool wide = false;
    QString header; // already expanded; empty: none
    QString footer;
};

// Draws one sheet: the header above, the footer below, the page between them. The page
// image is as wide as a full fax line (1728 or 2048 pixels) on paper, so a page whose
// black ends early still prints at its true size.
void drawPrintedPage(QPainter &painter, const QRectF &printable, const PrintedPage &page, const QFont &font);

} // namespace tollvane::fax
