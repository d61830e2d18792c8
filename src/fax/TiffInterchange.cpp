#include "fax/TiffInterchange.h"

#include "fax/FaxError.h"
#include "fax/FaxPageImage.h"
#include "fax/FaxReader.h"
#include "fax/FaxWriter.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace tollvane::fax {

namespace {

constexpr float kFaxXResolution = 204.0f;
constexpr float kStandardYResolution = 98.0f;
constexpr float kFineYResolution = 196.0f;
constexpr float kFineThreshold = 150.0f; // lines per inch

// libtiff reports through handlers; keep the last error of one file for our exception.
struct TiffErrors {
    QString last;
};

int onTiffError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    auto *errors = static_cast<TiffErrors *>(user);
    errors->last = module
                       ? QString::fromLocal8Bit(module) + QStringLiteral(": ") + QString::fromLocal8Bit(text)
                       : QString::fromLocal8Bit(text);
    return 1;
}

int onTiffWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // unknown tags and the like are of no interest here
}

struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr openTiff(const QString &path, const char *mode, TiffErrors &errors)
{
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, onTiffError, &errors);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, onTiffWarning, &errors);
    TIFF *t = TIFFOpenExt(QFile::encodeName(path).constData(), mode, opts);
    TIFFOpenOptionsFree(opts);
    if (!t)
        throwFileError(QStringLiteral("cannot open %1").arg(path),
                       errors.last.isEmpty() ? QStringLiteral("TIFF open failed") : errors.last);
    return TiffPtr(t);
}

[[noreturn]] void tiffFailed(const QString &what, const TiffErrors &errors)
{
    throw FaxError(FaxErrorKind::BadFormat,
                   errors.last.isEmpty() ? what : what + QStringLiteral(": ") + errors.last);
}

// Moves to the page after `index` (0-based); false at the end. A directory that cannot
// be read ends the pages too (nothing after it can be reached), but unlike the last
// page's end it is listed with the pages it takes with it.
bool nextDirectory(TIFF *t, int index, int statedPages, TiffErrors &errors, PageDefects *defects)
{
    const bool last = TIFFLastDirectory(t);
    errors.last.clear();
    if (TIFFReadDirectory(t))
        return true;
    if (last || !defects)
        return false;
    const int first = index + 2;
    const QString why =
        errors.last.isEmpty() ? QStringLiteral("its directory is not in the file") : errors.last;
    QString text;
    if (statedPages > first)
        text = QStringLiteral("pages %1 to %2 could not be read: %3").arg(first).arg(statedPages).arg(why);
    else if (statedPages == first)
        text = QStringLiteral("page %1 could not be read: %2").arg(first).arg(why);
    else
        text = QStringLiteral("page %1 and any after it could not be read: %2").arg(first).arg(why);
    defects->push_back({first, text});
    return false;
}

} // namespace

int faxToTiff(const QString &faxPath, const QString &tiffPath, PageDefects *defects)
{
    FaxReader reader(faxPath);
    int pages = reader.pageCount();
    // A file cut short lacks its last pages: each is reached past the one before, so
    // the first one missing ends what can be written.
    PageDefects missing;
    const auto reachable = [&](int page) {
        try {
            reader.locatePage(page);
            return true;
        } catch (const FaxError &e) {
            if (e.kind() != FaxErrorKind::BadFormat)
                throw;
            return false;
        }
    };
    if (defects && pages > 0 && !reachable(pages)) { // the last page is reached past all others
        for (int page = 1; page <= pages; ++page) {
            if (!reachable(page)) {
                for (int p = page; p <= pages; ++p)
                    missing.push_back({p, missingPageText(p)});
                pages = page - 1;
            }
        }
    }
    TiffErrors errors;
    TiffPtr tif = openTiff(tiffPath, "w", errors);
    // One page is kept in memory at a time, as packed lines of the page's width. The
    // buffer serves every page, made for a fine A4 page at the start, so it is mapped
    // once rather than grown (and its pages faulted in) page after page.
    std::vector<std::uint8_t> rows;
    rows.reserve(std::size_t(kWideWidth / 8) * 2400);
    for (int page = 1; page <= pages; ++page) {
        qint64 headerOffset = 0;
        const FaxPageHeader ph = reader.locatePage(page, &headerOffset);
        const int width = ph.wide() ? kWideWidth : kStandardWidth;
        const std::size_t rowBytes = std::size_t(width / 8);
        rows.clear();
        int lines = 0;
        const auto keepLine = [&](std::span<const std::uint8_t> line, int) {
            rows.resize((std::size_t(lines) + 1) * rowBytes, 0);
            std::copy_n(line.data(), std::min(line.size(), rowBytes),
                        rows.data() + std::size_t(lines) * rowBytes);
            return ++lines < PageRaster::kMaxLines;
        };
        try {
            const PageDecodeResult result = reader.decodePage(page, keepLine);
            if (defects)
                if (std::optional<PageDefect> defect = decodedPageDefect(page, result))
                    defects->push_back(*defect);
        } catch (const FaxError &e) {
            // A page without line records whose data ends early: its lines so far are kept.
            if (!defects || e.kind() != FaxErrorKind::BadFormat)
                throw;
            defects->push_back({page, lines == 0 ? noLineText(page)
                                                 : QStringLiteral("page %1 is cut short: %2 (%3 lines kept)")
                                                       .arg(page)
                                                       .arg(e.message())
                                                       .arg(lines)});
        }
        if (lines == 0) { // a TIFF page needs a row; an empty fax page is one white line
            rows.assign(rowBytes, 0);
            lines = 1;
        }
        TIFF *t = tif.get();
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(lines));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, kFaxXResolution);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, ph.fine() ? kFineYResolution : kStandardYResolution);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(lines));
        TIFFSetField(t, TIFFTAG_PAGENUMBER, std::uint16_t(page - 1), std::uint16_t(pages));
        TIFFSetField(t, TIFFTAG_SOFTWARE, "Tollvane");
        for (int y = 0; y < lines; ++y)
            if (TIFFWriteScanline(t, rows.data() + std::size_t(y) * rowBytes, std::uint32_t(y), 0) < 0)
                tiffFailed(QStringLiteral("cannot write %1").arg(tiffPath), errors);
        if (!TIFFWriteDirectory(t))
            tiffFailed(QStringLiteral("cannot write %1").arg(tiffPath), errors);
    }
    if (defects)
        defects->insert(defects->end(), missing.begin(), missing.end());
    return pages;
}

int tiffToFax(const QString &tiffPath, const QString &faxPath, const QByteArray &stationId,
              PageDefects *defects)
{
    return tiffPagesToFax(tiffPath, faxPath, {}, stationId, defects);
}

int tiffPagesToFax(const QString &tiffPath, const QString &faxPath, const std::vector<int> &pageIndexes,
                   const QByteArray &stationId, PageDefects *defects)
{
    const auto wanted = [&](int index) {
        return pageIndexes.empty() ||
               std::find(pageIndexes.begin(), pageIndexes.end(), index) != pageIndexes.end();
    };
    TiffErrors errors;
    TiffPtr tif = openTiff(tiffPath, "r", errors);
    TIFF *t = tif.get();
    FaxWriter writer;
    writer.create(faxPath);
    const LineCoding exact{0, false};
    int pages = 0;
    int index = -1;
    // How many pages the file says it has (its first page's page-number tag), to name
    // those that a cut file lost; 0 when it does not say.
    std::uint16_t firstNumber = 0, statedPages = 0;
    TIFFGetField(t, TIFFTAG_PAGENUMBER, &firstNumber, &statedPages);
    do {
        if (!wanted(++index))
            continue;
        std::uint32_t width = 0, length = 0;
        std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
        float yres = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        if (bits != 1 || samples != 1 || width == 0 || TIFFIsTiled(t))
            throw FaxError(
                FaxErrorKind::BadFormat,
                QStringLiteral("%1: page %2 is not a bilevel striped image").arg(tiffPath).arg(pages + 1));
        const float linesPerInch = unit == RESUNIT_CENTIMETER ? yres * 2.54f : yres;
        const bool wide = width > std::uint32_t(kStandardWidth);
        const int faxWidth = wide ? kWideWidth : kStandardWidth;
        const std::uint32_t keep = std::min<std::uint32_t>(width, std::uint32_t(faxWidth));
        writer.setPageFlags(
            std::uint16_t((wide ? kPageWide : 0) | (linesPerInch >= kFineThreshold ? kPageFine : 0)));

        std::vector<std::uint8_t> scan(std::size_t(std::max<tmsize_t>(TIFFScanlineSize(t), 1)));
        std::vector<std::uint8_t> line(std::size_t(faxWidth / 8));
        const bool invert = photometric == PHOTOMETRIC_MINISBLACK;
        for (std::uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(t, scan.data(), y, 0) < 0) {
                if (!defects)
                    tiffFailed(QStringLiteral("cannot read %1").arg(tiffPath), errors);
                // The rows read so far are kept as the page.
                defects->push_back({index + 1, QStringLiteral("page %1 is cut short after %2 of %3 rows: %4")
                                                   .arg(index + 1)
                                                   .arg(y)
                                                   .arg(length)
                                                   .arg(errors.last)});
                break;
            }
            std::fill(line.begin(), line.end(), 0);
            const std::size_t full = keep / 8;
            for (std::size_t i = 0; i < full; ++i)
                line[i] = invert ? std::uint8_t(~scan[i]) : scan[i];
            if (const unsigned rest = keep % 8) {
                const std::uint8_t mask = std::uint8_t(0xFF << (8 - rest));
                line[full] = std::uint8_t((invert ? ~scan[full] : scan[full]) & mask);
            }
            writer.addLine(line, faxWidth, exact);
        }
        writer.endPage();
        ++pages;
    } while (nextDirectory(t, index, statedPages, errors, defects));
    writer.finish(stationId);
    return pages;
}

} // namespace tollvane::fax
