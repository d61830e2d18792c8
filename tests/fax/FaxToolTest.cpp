#include "FaxTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <tiffio.h>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

#ifdef TOLLVANE_TOOL

namespace {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Line> rows;
    bool at(int x, int y) const { return x < width && pixel(rows[std::size_t(y)], x); }
};

void writePbm(const QString &path, const Bitmap &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("P4\n# made by the test\n%1 %2\n").arg(b.width).arg(b.height).toLatin1());
    for (const Line &r : b.rows)
        f.write(reinterpret_cast<const char *>(r.data()), qint64((b.width + 7) / 8));
}

Bitmap readPbm(const QString &path)
{
    QFile f(path);
    Bitmap b;
    if (!f.open(QIODevice::ReadOnly))
        return b;
    QList<QByteArray> head = f.readLine().trimmed().split(' ');
    head += f.readLine().trimmed().split(' ');
    if (head.size() != 3 || head[0] != "P4")
        return b;
    b.width = head[1].toInt();
    b.height = head[2].toInt();
    for (int y = 0; y < b.height; ++y) {
        const QByteArray r = f.read((b.width + 7) / 8);
        b.rows.emplace_back(r.begin(), r.end());
    }
    return b;
}

struct ToolRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

ToolRun tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TOLLVANE_TOOL), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// A 1000-pixel-wide page whose first pixel is white; the last row is black where it starts.
Bitmap samplePage(unsigned seed, int width)
{
    Bitmap b;
    b.width = width;
    auto rows = randomLines(24, seed, 7, width);
    for (Line &r : rows)
        r[0] &= 0x7F;
    b.rows = rows;
    b.height = int(rows.size());
    return b;
}

struct EncodeCase {
    int width;
    QStringList options;
    int shift; // where input pixel 0 lands
    int scale; // 2 with double width
    int top;
};

TEST(FaxTool, EncodeThenDecodeGivesBackThePixels)
{
    QTemporaryDir dir;
    for (const EncodeCase &c :
         {EncodeCase{1000, {}, 50, 1, 0}, EncodeCase{1728, {"--margin", "0", "--top", "4"}, 0, 1, 4},
          EncodeCase{840, {"--margin", "20", "--double-width"}, 40, 2, 0}}) {
        const Bitmap page1 = samplePage(1, c.width), page2 = samplePage(2, c.width);
        writePbm(dir.filePath("p1.pbm"), page1);
        writePbm(dir.filePath("p2.pbm"), page2);
        const QString fax = dir.filePath("out.fax");
        const ToolRun enc = tool(QStringList{"fax-encode"} + QStringList(c.options) +
                                 QStringList{fax, dir.filePath("p1.pbm"), dir.filePath("p2.pbm")});
        ASSERT_EQ(enc.exitCode, 0) << c.options.join(' ').toStdString();
        const ToolRun info = tool({"fax-info", fax});
        EXPECT_TRUE(info.out.startsWith("pages 2\n")) << info.out.constData();
        EXPECT_TRUE(info.out.contains(QByteArray("page 2 flags 4 length ")));
        EXPECT_TRUE(info.out.contains(QByteArray(" lines ") + QByteArray::number(24 + c.top) + "\n"));
        int page = 0;
        for (const Bitmap *in : {&page1, &page2}) {
            ++page;
            const ToolRun dec = tool({"fax-decode", fax, QString::number(page), dir.filePath("back.pbm")});
            ASSERT_EQ(dec.exitCode, 0);
            const Bitmap out = readPbm(dir.filePath("back.pbm"));
            ASSERT_EQ(out.height, in->height + c.top);
            ASSERT_EQ(out.width % 16, 0);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    const int sx = x - c.shift;
                    const bool expected = y >= c.top && sx >= 0 && in->at(sx / c.scale, y - c.top);
                    ASSERT_EQ(out.at(x, y), expected)
                        << c.options.join(' ').toStdString() << " " << x << "," << y;
                }
        }
    }
}

TEST(FaxTool, BadInputsFailCleanly)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.fax"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a fax page file at all, just text that is long enough for a header......");
    junk.close();
    Bitmap wide;
    wide.width = 1800;
    wide.height = 1;
    wide.rows = {Line(225, 0)};
    writePbm(dir.filePath("wide.pbm"), wide);
    EXPECT_EQ(tool({"fax-info", dir.filePath("junk.fax")}).exitCode, 1);
    EXPECT_EQ(tool({"fax-decode", dir.filePath("junk.fax"), "1", dir.filePath("x.pbm")}).exitCode, 1);
    EXPECT_EQ(tool({"fax-encode", dir.filePath("o.fax"), dir.filePath("wide.pbm")}).exitCode, 1);
    EXPECT_EQ(tool({"fax-encode", "--margin"}).exitCode, 2);
    Bitmap half;
    half.width = 848;
    half.height = 1;
    half.rows = {Line(106, 0)};
    writePbm(dir.filePath("half.pbm"), half);
    EXPECT_EQ(tool({"fax-encode", "--margin", "20", "--double-width", dir.filePath("o.fax"),
                    dir.filePath("half.pbm")})
                  .exitCode,
              1)
        << "doubled, 848 pixels do not fit beside two margins of 20";
    EXPECT_EQ(tool({"fax-decode", "a.fax", "one", "b.pbm"}).exitCode, 2);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int tiffPages(const QString &path)
{
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return 0;
    const int n = TIFFNumberOfDirectories(t);
    TIFFClose(t);
    return n;
}

// Damaged files: every page that can be read comes over, every one that cannot is
// named, the status says so, and the tools use the same words for the same page.
TEST(FaxTool, DamagedPagesAreNamedAndTheToolsAgree)
{
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    std::vector<QString> pbms;
    for (int page = 1; page <= 3; ++page) {
        pbms.push_back(dir.filePath(QStringLiteral("p%1.pbm").arg(page)));
        writePbm(pbms.back(), samplePage(unsigned(page), 1000));
    }
    ASSERT_EQ(tool({"fax-encode", path("three.fax"), pbms[0], pbms[1], pbms[2]}).exitCode, 0);
    ASSERT_EQ(tool({"fax-to-tiff", path("three.fax"), path("three.tif")}).exitCode, 0);
    const QByteArray fax = readFile(path("three.fax"));
    const QByteArray tif = readFile(path("three.tif"));

    // A three-page TIFF cut in half: the first page's directory leads nowhere.
    writeFile(path("half.tif"), tif.left(tif.size() / 2));
    ToolRun r = tool({"tiff-to-fax", path("half.tif"), path("half.fax")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("pages 2 to 3 could not be read")) << r.err.constData();
    EXPECT_TRUE(tool({"fax-info", path("half.fax")}).out.startsWith("pages 1\n"));

    // A fax page file cut inside its last page.
    const int cut = int(fax.size()) - 300;
    writeFile(path("cut.fax"), fax.left(cut));
    r = tool({"fax-to-tiff", path("cut.fax"), path("cut.tif")});
    EXPECT_EQ(r.exitCode, 1);
    const QByteArray cutShort = "page 3 is cut short: the file ends inside it";
    EXPECT_TRUE(r.err.contains(cutShort)) << r.err.constData();
    EXPECT_EQ(tiffPages(path("cut.tif")), 3);
    r = tool({"fax-decode", path("cut.fax"), "3", path("cut3.pbm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(cutShort)) << r.err.constData();
    EXPECT_GT(readPbm(path("cut3.pbm")).height, 0) << "the lines before the cut are kept";

    // A page file whose second page holds nothing decodable, and whose third page was
    // lost with the end of the file (its header says three pages).
    QByteArray firstPage = fax.mid(64);
    const std::uint32_t firstLength = qFromLittleEndian<quint32>(firstPage.constData());
    firstPage.truncate(16 + int(firstLength));
    QByteArray damaged = faxFile({{kPageLineRecords, record(QByteArray(40, '\xFF'))}});
    damaged = fax.left(64) + firstPage + damaged.mid(64);
    writeFile(path("damaged.fax"), damaged);
    r = tool({"fax-to-tiff", path("damaged.fax"), path("damaged.tif")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("page 2 holds no line")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("page 3 is missing from the file")) << r.err.constData();
    EXPECT_EQ(tiffPages(path("damaged.tif")), 2) << "page 2 stays as one white row";
    for (const char *page : {"2", "3"}) {
        r = tool({"fax-decode", path("damaged.fax"), page, path("x.pbm")});
        EXPECT_EQ(r.exitCode, 1) << page;
        EXPECT_TRUE(r.err.contains(page[0] == '2' ? "page 2 holds no line" : "page 3 is missing from the file"))
            << r.err.constData();
    }

    // Nothing readable at all: no output is left behind.
    writeFile(path("none.tif"), tif.left(200));
    r = tool({"tiff-to-fax", path("none.tif"), path("none.fax")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(QFile::exists(path("none.fax")));
}

} // namespace

#endif
