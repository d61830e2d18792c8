#include "FaxTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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
};

ToolRun tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TOLLVANE_TOOL), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput()};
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

} // namespace

#endif
