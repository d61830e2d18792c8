#include "FaxTestSupport.h"

#include "fax/FaxError.h"
#include "fax/FaxLineEncoder.h"
#include "fax/FaxWriter.h"
#include "fax/TiffInterchange.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <tiffio.h>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

struct TiffPage {
    std::uint32_t width = 0;
    std::vector<Line> rows;
    float yres = 0;
    std::uint16_t compression = 0;
    std::uint16_t pageNumber = 0;
};

// Reads every page of a TIFF with libtiff's own decoders.
std::vector<TiffPage> readTiff(const QString &path)
{
    std::vector<TiffPage> pages;
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return pages;
    do {
        TiffPage p;
        std::uint32_t length = 0;
        std::uint16_t total = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.yres);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &p.compression);
        TIFFGetField(t, TIFFTAG_PAGENUMBER, &p.pageNumber, &total);
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(t)));
        for (std::uint32_t y = 0; y < length; ++y) {
            if (TIFFReadScanline(t, row.data(), y, 0) < 0)
                break;
            p.rows.emplace_back(row.begin(), row.end());
        }
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

QString writeFax(const QString &path, const std::vector<std::pair<std::uint16_t, std::vector<Line>>> &pages)
{
    FaxWriter w;
    w.create(path);
    for (const auto &[flags, lines] : pages) {
        w.setPageFlags(flags);
        for (const Line &l : lines)
            w.addLine(l, (flags & kPageWide) ? 2048 : 1728, {0, false});
        w.endPage();
    }
    w.finish("");
    return path;
}

// The coded lines our writer makes, as a raw CCITT G3 1-D strip handed to libtiff's
// decoder: the codec must speak real T.4.
TEST(TiffInterchange, LibtiffDecodesOurCodedLinesToTheSamePixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.tif");
    std::vector<Line> lines = randomLines(60, 21, 3);
    for (const Line &l : randomLines(60, 22, 60))
        lines.push_back(l);
    lines.push_back(Line(216, 0));
    lines.push_back(Line(216, 0xFF));
    FaxLineEncoder enc;
    QByteArray strip;
    for (const Line &l : lines) {
        const auto c = enc.encode(l, 1728, {0, false});
        strip.append(reinterpret_cast<const char *>(c.data()), int(c.size()));
    }
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(lines.size()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(lines.size()));
    ASSERT_GT(TIFFWriteRawStrip(t, 0, strip.data(), strip.size()), 0);
    TIFFClose(t);

    const auto pages = readTiff(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rows, lines);
}

TEST(TiffInterchange, FaxToTiffKeepsPagesOrderAndResolution)
{
    QTemporaryDir dir;
    const std::vector<Line> p1 = randomLines(30, 1, 8), p2 = randomLines(20, 2, 3),
                            p3 = randomLines(10, 3, 30, 2048);
    const QString fax = writeFax(dir.filePath("in.fax"), {{0, p1}, {kPageFine, p2}, {kPageWide, p3}});
    EXPECT_EQ(faxToTiff(fax, dir.filePath("out.tif")), 3);
    const auto pages = readTiff(dir.filePath("out.tif"));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].rows, p1);
    EXPECT_EQ(pages[1].rows, p2);
    EXPECT_EQ(pages[2].rows, p3);
    EXPECT_EQ(pages[2].width, 2048u);
    EXPECT_FLOAT_EQ(pages[0].yres, 98);
    EXPECT_FLOAT_EQ(pages[1].yres, 196);
    for (std::uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].compression, COMPRESSION_CCITTFAX3);
        EXPECT_EQ(pages[i].pageNumber, i);
    }
}

TEST(TiffInterchange, TiffToFaxRoundTripsAndPadsNarrowPages)
{
    QTemporaryDir dir;
    const QString tif = dir.filePath("in.tif");
    // Page 1: 1000 pixels wide, uncompressed, black-is-zero, fine; page 2: our fax width.
    const std::vector<Line> narrow = randomLines(7, 5, 6, 1000);
    const std::vector<Line> full = randomLines(9, 6, 12);
    {
        TIFF *t = TIFFOpen(QFile::encodeName(tif).constData(), "w");
        ASSERT_NE(t, nullptr);
        auto page = [&](const std::vector<Line> &rows, std::uint32_t width, bool minIsBlack, float yres) {
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(rows.size()));
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                         minIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
            TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, yres);
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            for (std::uint32_t y = 0; y < rows.size(); ++y) {
                Line r = rows[y];
                if (minIsBlack)
                    for (auto &b : r)
                        b = std::uint8_t(~b);
                TIFFWriteScanline(t, r.data(), y, 0);
            }
            TIFFWriteDirectory(t);
        };
        page(narrow, 1000, true, 196.0f);
        page(full, 1728, false, 98.0f);
        TIFFClose(t);
    }
    const QString fax = dir.filePath("out.fax");
    EXPECT_EQ(tiffToFax(tif, fax), 2);
    QFile f(fax);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const Decoded d1 = decodeBytes(bytes, 1), d2 = decodeBytes(bytes, 2);
    ASSERT_EQ(d1.lines.size(), narrow.size());
    for (std::size_t y = 0; y < narrow.size(); ++y)
        for (int x = 0; x < 1728; ++x)
            ASSERT_EQ(pixel(d1.lines[y], x), x < 1000 && pixel(narrow[y], x)) << x << "," << y;
    EXPECT_TRUE(d1.result.header.fine());
    EXPECT_EQ(d2.lines, full);
    EXPECT_FALSE(d2.result.header.fine());
}

TEST(TiffInterchange, APageWhoseRowsCannotBeReadIsKeptAsFarAsTheyGoAndListed)
{
    QTemporaryDir dir;
    const std::vector<Line> p1 = randomLines(30, 1, 8), p2 = randomLines(20, 2, 3), p3 = randomLines(10, 3, 30);
    const QString fax = writeFax(dir.filePath("in.fax"), {{0, p1}, {0, p2}, {0, p3}});
    const QString tif = dir.filePath("three.tif");
    ASSERT_EQ(faxToTiff(fax, tif), 3);
    // Page 2's one strip is sent past the end of the file: its directory is whole, its
    // rows are not there.
    qint64 ifd = 0;
    {
        TIFF *t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(TIFFSetDirectory(t, 1));
        ifd = qint64(TIFFCurrentDirOffset(t));
        TIFFClose(t);
    }
    QFile f(tif);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const int entries = qFromLittleEndian<quint16>(bytes.constData() + ifd);
    bool patched = false;
    for (int i = 0; i < entries; ++i) {
        char *entry = bytes.data() + ifd + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(entry) == TIFFTAG_STRIPOFFSETS) {
            qToLittleEndian<quint32>(quint32(bytes.size() + 100000), entry + 8);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    f.seek(0);
    f.write(bytes);
    f.close();

    EXPECT_THROW(tiffToFax(tif, dir.filePath("strict.fax")), FaxError) << "callers that list nothing";
    PageDefects defects;
    const QString out = dir.filePath("out.fax");
    EXPECT_EQ(tiffToFax(tif, out, {}, &defects), 3);
    ASSERT_EQ(defects.size(), 1u);
    EXPECT_EQ(defects[0].page, 2);
    EXPECT_TRUE(defects[0].text.startsWith(QStringLiteral("page 2 is cut short after 0 of 20 rows: ")))
        << defects[0].text.toStdString();
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    const QByteArray written = o.readAll();
    EXPECT_EQ(decodeBytes(written, 1).lines, p1);
    EXPECT_TRUE(decodeBytes(written, 2).lines.empty());
    EXPECT_EQ(decodeBytes(written, 3).lines, p3);
}

TEST(TiffInterchange, NonBilevelTiffIsRefused)
{
    QTemporaryDir dir;
    const QString tif = dir.filePath("grey.tif");
    TIFF *t = TIFFOpen(QFile::encodeName(tif).constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::uint8_t row[8] = {};
    TIFFWriteScanline(t, row, 0, 0);
    TIFFClose(t);
    EXPECT_THROW(tiffToFax(tif, dir.filePath("x.fax")), FaxError);
    EXPECT_THROW(tiffToFax(dir.filePath("missing.tif"), dir.filePath("y.fax")), FaxError);
}

} // namespace
