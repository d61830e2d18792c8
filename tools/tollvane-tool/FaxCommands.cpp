#include "Commands.h"

#include "fax/FaxConverter.h"
#include "fax/FaxError.h"
#include "fax/FaxPageImage.h"
#include "fax/FaxReader.h"
#include "fax/PageDefects.h"
#include "fax/TiffInterchange.h"
#include "platform/Gbk.h"

#include <QFile>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

// The fax page file on the command line: inspect, decode to PBM, encode from PBM, and
// TIFF-F interchange. Errors go to stderr with exit status 1; usage errors return 2.
namespace tollvane::tool {

namespace {

int usageError(const char *usage)
{
    std::fprintf(stderr, "usage: tollvane-tool %s\n", usage);
    return 2;
}

int failed(const QString &text)
{
    std::fprintf(stderr, "tollvane-tool: %s\n", qPrintable(text));
    return 1;
}

// A binary PBM (P4) file: its size and where its rows of (width + 7) / 8 bytes (1 =
// black) begin. The rows are read a page at a time, so a long fax never needs more
// memory than one page.
struct Pbm {
    QString path;
    int width = 0;
    int height = 0;
    qint64 dataOffset = 0;
    qint64 dataSize() const { return qint64((width + 7) / 8) * height; }
};

// Reads the next header token, skipping white space and comments.
bool pbmToken(const QByteArray &data, qsizetype &pos, QByteArray &token)
{
    token.clear();
    while (pos < data.size()) {
        const char c = data[pos];
        if (c == '#') {
            while (pos < data.size() && data[pos] != '\n')
                ++pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
        } else {
            break;
        }
    }
    while (pos < data.size() && !QByteArrayView(" \t\r\n#").contains(data[pos]))
        token.append(data[pos++]);
    return !token.isEmpty();
}

// The header of a PBM; its pixels are checked to be all there but not read.
bool readPbmHeader(const QString &path, Pbm &out, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    // A header (with its comments) is far shorter than this.
    const QByteArray data = f.read(64 * 1024);
    qsizetype pos = 0;
    QByteArray magic, w, h;
    bool okW = false, okH = false;
    if (!pbmToken(data, pos, magic) || magic != "P4" || !pbmToken(data, pos, w) || !pbmToken(data, pos, h)) {
        error = QStringLiteral("%1 is not a binary PBM (P4)").arg(path);
        return false;
    }
    out.path = path;
    out.width = w.toInt(&okW);
    out.height = h.toInt(&okH);
    if (!okW || !okH || out.width <= 0 || out.height < 0 || out.width > 1728 || out.height > 100000) {
        error = QStringLiteral("%1: a page must be 1 to 1728 pixels wide").arg(path);
        return false;
    }
    out.dataOffset = pos + 1; // the single white space after the height
    if (f.size() - out.dataOffset < out.dataSize()) {
        error = QStringLiteral("%1: pixel data is cut short").arg(path);
        return false;
    }
    return true;
}

// The PBM pages as converter input: every row, then the end-of-page marker line.
class PbmPagesInput : public fax::ConverterInput {
public:
    PbmPagesInput(const std::vector<Pbm> &pages, bool doubleWidth)
        : m_pages(pages), m_doubleWidth(doubleWidth)
    {
        for (const Pbm &p : m_pages)
            m_toDo += p.dataSize();
    }

    LineResult nextLine(std::span<std::uint8_t> line) override
    {
        const Pbm &p = m_pages[m_page];
        if (m_row == 0 && m_bits.isEmpty() && p.height > 0)
            load(p);
        if (m_row >= p.height) {
            ++m_page;
            m_row = 0;
            m_bits.clear();
            return {true, m_page < m_pages.size()};
        }
        const int rowBytes = (p.width + 7) / 8;
        const auto *src =
            reinterpret_cast<const std::uint8_t *>(m_bits.constData()) + qsizetype(m_row) * rowBytes;
        std::memcpy(line.data(), src, std::size_t(rowBytes));
        if (p.width % 8) // padding bits of the PBM row are not pixels
            line[std::size_t(rowBytes - 1)] &= std::uint8_t(0xFF << (8 - p.width % 8));
        ++m_row;
        m_done += rowBytes;
        return {};
    }
    bool wantsDoubleWidth(const fax::ConverterSettings &) const override { return m_doubleWidth; }
    qint64 bytesDone() const override { return m_done; }
    qint64 bytesToDo() const override { return m_toDo; }

private:
    // The page's rows, into the buffer the page before used.
    void load(const Pbm &p)
    {
        QFile f(p.path);
        m_bits.resize(p.dataSize());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(p.dataOffset) ||
            f.read(m_bits.data(), m_bits.size()) != m_bits.size())
            fax::throwFileError(QStringLiteral("cannot read %1").arg(p.path), f.errorString());
    }

    const std::vector<Pbm> &m_pages;
    bool m_doubleWidth;
    std::size_t m_page = 0;
    int m_row = 0;
    qint64 m_done = 0;
    qint64 m_toDo = 0;
    QByteArray m_bits;
};

bool parseInt(const QString &text, int &out)
{
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

// Names every page that did not come over whole; status 1 when there was one. An
// output without a single page is not left behind.
int reportDefects(const fax::PageDefects &defects, int pagesWritten, const QString &output)
{
    for (const fax::PageDefect &d : defects)
        failed(d.text);
    if (defects.empty())
        return 0;
    if (pagesWritten == 0) {
        QFile::remove(output);
        return failed(QStringLiteral("no page could be read; %1 not written").arg(output));
    }
    return 1;
}

template <typename Fn> int runGuarded(Fn &&fn)
{
    try {
        return fn();
    } catch (const fax::FaxError &e) {
        return failed(e.message());
    }
}

} // namespace

int faxInfo(const QStringList &args)
{
    if (args.size() != 1)
        return usageError("fax-info FILE.fax");
    return runGuarded([&] {
        fax::FaxReader reader(args[0]);
        const int pages = reader.pageCount();
        std::printf("pages %d\n", pages);
        for (int n = 1; n <= pages; ++n) {
            const fax::PageDecodeResult r = reader.decodePage(n, {});
            std::printf("page %d flags %u length %u lines %d\n", n, unsigned(r.header.flags),
                        unsigned(r.header.dataLength), r.counts.linesDelivered);
        }
        return 0;
    });
}

int faxDecode(const QStringList &args)
{
    int page = 0;
    if (args.size() != 3 || !parseInt(args[1], page))
        return usageError("fax-decode FILE.fax PAGE OUT.pbm");
    return runGuarded([&] {
        fax::FaxReader reader(args[0]);
        const fax::PageImage pi = fax::decodePageImage(reader, page);
        const std::optional<fax::PageDefect> defect = fax::decodedPageDefect(std::max(page, 1), pi.result);
        if (pi.image.isNull())
            return failed(defect ? defect->text : fax::noLineText(std::max(page, 1)));
        QFile out(args[2]);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(QStringLiteral("cannot create %1: %2").arg(args[2], out.errorString()));
        const QImage &img = pi.image;
        out.write(QStringLiteral("P4\n%1 %2\n").arg(img.width()).arg(img.height()).toLatin1());
        const int rowBytes = (img.width() + 7) / 8;
        for (int y = 0; y < img.height(); ++y)
            out.write(reinterpret_cast<const char *>(img.constScanLine(y)), rowBytes);
        if (!out.flush() || out.error() != QFileDevice::NoError)
            return failed(QStringLiteral("cannot write %1: %2").arg(args[2], out.errorString()));
        // What the page kept is written; that it is not all of it is said.
        return defect ? failed(defect->text) : 0;
    });
}

int faxEncode(const QStringList &args)
{
    const char *usage =
        "fax-encode [--margin N] [--top N] [--double-width] [--station TEXT] OUT.fax PAGE.pbm...";
    fax::FaxConverter converter;
    bool doubleWidth = false;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--margin") || a == QLatin1String("--top")) {
            int v = 0;
            if (i + 1 >= args.size() || !parseInt(args[i + 1], v) || v < 0)
                return usageError(usage);
            (a == QLatin1String("--margin") ? converter.settings.LeftMargin : converter.settings.TopMargin) =
                v;
            ++i;
        } else if (a == QLatin1String("--double-width")) {
            doubleWidth = true;
        } else if (a == QLatin1String("--station")) {
            if (i + 1 >= args.size())
                return usageError(usage);
            converter.settings.StationId = gbk::encodeCut(args[++i], fax::kStationIdCapacity);
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(usage);
        } else {
            files << a;
        }
    }
    if (files.size() < 2)
        return usageError(usage);
    std::vector<Pbm> pages;
    for (qsizetype i = 1; i < files.size(); ++i) {
        Pbm p;
        QString error;
        if (!readPbmHeader(files[i], p, error))
            return failed(error);
        pages.push_back(std::move(p));
    }
    if (doubleWidth)
        for (qsizetype i = 1; i < files.size(); ++i)
            if (2 * pages[std::size_t(i - 1)].width > fax::kStandardWidth - 2 * converter.settings.LeftMargin)
                return failed(
                    QStringLiteral("%1: too wide for double width beside the margin").arg(files[i]));
    converter.yield = [] {};
    return runGuarded([&] {
        PbmPagesInput input(pages, doubleWidth);
        converter.convert(input, files[0]);
        return 0;
    });
}

int faxToTiff(const QStringList &args)
{
    if (args.size() != 2)
        return usageError("fax-to-tiff FILE.fax OUT.tif");
    return runGuarded([&] {
        fax::PageDefects defects;
        const int pages = fax::faxToTiff(args[0], args[1], &defects);
        return reportDefects(defects, pages, args[1]);
    });
}

int tiffToFax(const QStringList &args)
{
    if (args.size() != 2)
        return usageError("tiff-to-fax IN.tif OUT.fax");
    return runGuarded([&] {
        fax::PageDefects defects;
        const int pages = fax::tiffToFax(args[0], args[1], {}, &defects);
        return reportDefects(defects, pages, args[1]);
    });
}

} // namespace tollvane::tool
