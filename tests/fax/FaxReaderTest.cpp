#include "FaxTestSupport.h"

#include "fax/FaxError.h"
#include "fax/FaxLineEncoder.h"
#include "fax/FaxWriter.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

constexpr int W = codes::kWhite;

QByteArray pageFile(const std::vector<std::vector<Line>> &pages, int width = 1728)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    FaxWriter w;
    w.create(buffer);
    for (const auto &lines : pages) {
        w.setPageFlags(width == 2048 ? kPageWide : 0);
        for (const Line &l : lines)
            w.addLine(l, width, {0, false});
        w.endPage();
    }
    w.finish("");
    return bytes;
}

QByteArray faxFileFromLines(const std::vector<Line> &lines)
{
    return pageFile({lines});
}

// One page of line records from streams built bit by bit.
QByteArray recordPage(const std::vector<QByteArray> &bodies)
{
    QByteArray data;
    for (const QByteArray &b : bodies)
        data += record(b);
    return faxFile({{kPageLineRecords, data}});
}

TEST(FaxReader, RoundTripsLinesOfEveryDensity)
{
    for (int meanRun : {1, 2, 5, 40, 300}) {
        const auto lines = randomLines(30, unsigned(meanRun), meanRun);
        const Decoded d = decodeBytes(pageFile({lines}));
        EXPECT_EQ(d.lines, lines) << "mean run " << meanRun;
        EXPECT_TRUE(d.result.endOfPage);
        EXPECT_EQ(d.result.counts.badCodes, 0);
        EXPECT_EQ(d.result.counts.linesDropped, 0);
    }
}

TEST(FaxReader, WidePagesDeliver2048PixelLines)
{
    const auto lines = randomLines(5, 7, 9, 2048);
    const Decoded d = decodeBytes(pageFile({lines}, 2048));
    EXPECT_EQ(d.lines, lines);
    EXPECT_EQ(d.widths, std::vector<int>(5, 2048));
    EXPECT_TRUE(d.result.header.wide());
}

TEST(FaxReader, ThirdPageIsFoundBySkippingTwo)
{
    const std::vector<std::vector<Line>> pages = {randomLines(3, 1, 4), randomLines(7, 2, 9),
                                                  randomLines(2, 3, 20)};
    const QByteArray file = pageFile(pages);
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    FaxReader reader(buffer);
    ASSERT_EQ(reader.pageCount(), 3);
    qint64 offset = 0;
    const FaxPageHeader p1 = reader.locatePage(1, &offset);
    EXPECT_EQ(offset, 64);
    const FaxPageHeader p2 = reader.locatePage(2, &offset);
    EXPECT_EQ(offset, 64 + 16 + qint64(p1.dataLength));
    reader.locatePage(3, &offset);
    EXPECT_EQ(offset, 64 + 16 + qint64(p1.dataLength) + 16 + qint64(p2.dataLength));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(decodeBytes(file, n).lines, pages[std::size_t(n - 1)]) << n;
    EXPECT_EQ(decodeBytes(file, 0).lines, pages[0]) << "page 0 is taken as page 1";
}

TEST(FaxReader, BadFilesAreBadFormatErrors)
{
    const QByteArray good = pageFile({randomLines(2, 1, 5)});
    QByteArray badSignature = good;
    badSignature[4] = '1';
    QByteArray countTooHigh = good;
    countTooHigh[32] = 2; // says two pages, holds one
    const std::vector<std::pair<const char *, std::pair<QByteArray, int>>> cases = {
        {"signature", {badSignature, 1}},
        {"short header", {good.left(40), 1}},
        {"page above count", {good, 2}},
        {"page missing", {countTooHigh, 2}},
    };
    for (const auto &[name, c] : cases) {
        try {
            decodeBytes(c.first, c.second);
            ADD_FAILURE() << name << " decoded";
        } catch (const FaxError &e) {
            EXPECT_EQ(e.kind(), FaxErrorKind::BadFormat) << name;
        }
    }
}

TEST(FaxReader, RecordLengthAbove4096IsReadAs4096)
{
    // A length word of 5000 over 4096 bytes that end in the middle of a line; the next
    // two bytes are the length word of the rest. Read as one 5000-byte record those two
    // bytes would land inside the line and break it.
    FaxLineEncoder enc;
    const Line pattern = lineWith({{3, 90}, {200, 201}, {700, 1300}});
    const auto coded = enc.encode(pattern, 1728, {0, false});
    const QByteArray line(reinterpret_cast<const char *>(coded.data()), int(coded.size()));
    const int split = 8;
    QByteArray first = QByteArray(reinterpret_cast<const char *>(kWhiteLine.data()), 6);
    first += QByteArray(4096 - 6 - split, '\0') + line.left(split);
    ASSERT_EQ(first.size(), 4096);
    const QByteArray rest = line.mid(split) + endOfPageBytes();
    const QByteArray tail = record(rest);
    QByteArray data = QByteArray("\x88\x13", 2) + first + tail; // 0x1388 = 5000
    ASSERT_EQ(data.size(), 2 + 4096 + 2 + rest.size());
    data += QByteArray(5002 - data.size() > 0 ? 5002 - data.size() : 0, '\0');
    const Decoded d = decodeBytes(faxFile({{kPageLineRecords, data}}));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], Line(216, 0));
    EXPECT_EQ(d.lines[1], pattern);
}

TEST(FaxReader, LinesOfWrongWidthAreDroppedAndTheNextDelivered)
{
    const Line pattern = lineWith({{100, 101}});
    const QByteArray data = StreamBuilder()
                                .alignedEol()
                                .runs({1727})
                                .alignedEol()
                                .runs({1729})
                                .alignedEol()
                                .runs({100, 1, 1627})
                                .alignedEol()
                                .runs({1000, 1000})
                                .alignedEol()
                                .runs({1728})
                                .eol()
                                .eol()
                                .eol()
                                .data();
    const Decoded d = decodeBytes(recordPage({data}));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], pattern);
    EXPECT_EQ(d.lines[1], Line(216, 0));
    EXPECT_EQ(d.result.counts.linesDropped, 3);
}

TEST(FaxReader, StreamPagesWithoutLineRecordsDecode)
{
    const auto lines = randomLines(20, 11, 6);
    FaxLineEncoder enc;
    QByteArray stream;
    for (const Line &l : lines) {
        const auto c = enc.encode(l, 1728, {0, false});
        stream.append(reinterpret_cast<const char *>(c.data()), int(c.size()));
    }
    stream += endOfPageBytes();
    stream += QByteArray(9000, '\0'); // a long tail crosses several 4096-byte blocks
    const Decoded d = decodeBytes(faxFile({{kPageFine, stream}}));
    EXPECT_EQ(d.lines, lines);
    EXPECT_TRUE(d.result.header.fine());
    EXPECT_FALSE(d.result.header.lineRecords());
}

TEST(FaxReader, StreamPageShorterThanItsLengthIsBadFormat)
{
    const QByteArray stream = StreamBuilder().alignedEol().runs({1728}).data();
    QByteArray file = faxFile({{0, stream}});
    file[kFileHeaderSize] = char(stream.size() + 100); // data length beyond the file
    EXPECT_THROW(decodeBytes(file), FaxError);
}

TEST(FaxReader, TruncatedRecordsGiveTheLinesBeforeTheCut)
{
    const auto lines = randomLines(6, 5, 8);
    const QByteArray file = pageFile({lines});
    for (int cut : {200, 400, 700}) {
        const Decoded d = decodeBytes(file.left(cut));
        EXPECT_TRUE(d.result.truncated) << cut;
        ASSERT_LE(d.lines.size(), lines.size());
        for (std::size_t i = 0; i < d.lines.size(); ++i)
            EXPECT_EQ(d.lines[i], lines[i]) << cut;
    }
}

TEST(FaxReader, RunsBeforeTheFirstEolArePassedOver)
{
    const QByteArray data =
        StreamBuilder().runs({100, 50, 1578}).alignedEol().runs({10, 5, 1713}).eol().eol().eol().data();
    const Decoded d = decodeBytes(recordPage({data}));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], lineWith({{10, 15}}));
    EXPECT_EQ(d.result.counts.runsBeforeFirstEol, 5); // W64+W36, B50, W1536+W42
}

TEST(FaxReader, RunsPastLineEndLimitAreIgnored)
{
    // 1728 + 2560 would pass 4096 pixels: that make-up run is left out of the line.
    const QByteArray data =
        StreamBuilder().alignedEol().code(W, 1728).code(W, 2560).code(W, 0).eol().eol().eol().data();
    const Decoded d = decodeBytes(recordPage({data}));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.result.counts.runsIgnored, 1);
}

TEST(FaxReader, BadCodeSkipsOnesAndResynchronisesOnTheNextEol)
{
    // "000000001" leads nowhere in the white tree; the 1 bits after it are skipped.
    const QByteArray data = StreamBuilder()
                                .alignedEol()
                                .runs({200, 3})
                                .bits("0000000011111111111")
                                .runs({5})
                                .alignedEol()
                                .runs({20, 2, 1706})
                                .eol()
                                .eol()
                                .eol()
                                .data();
    const Decoded d = decodeBytes(recordPage({data}));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], lineWith({{20, 22}}));
    EXPECT_EQ(d.result.counts.badCodes, 1);
    EXPECT_EQ(d.result.counts.linesDropped, 1);
}

TEST(FaxReader, PageEndsAfterThreeEolsWithNoRunBetween)
{
    const QByteArray data = StreamBuilder()
                                .eol()
                                .runs({1, 1, 1726})
                                .eol()
                                .eol()
                                .runs({2, 2, 1724})
                                .eol()
                                .eol()
                                .eol()
                                .runs({3, 3, 1722})
                                .eol()
                                .eol()
                                .eol()
                                .eol()
                                .data();
    const Decoded d = decodeBytes(recordPage({data}));
    EXPECT_EQ(d.lines, (std::vector<Line>{lineWith({{1, 2}}), lineWith({{2, 4}})}));
    EXPECT_TRUE(d.result.endOfPage);
}

TEST(FaxReader, EolWithLongFillIsStillAnEol)
{
    const QByteArray data = StreamBuilder()
                                .bits(std::string(40, '0') + "1")
                                .runs({7, 1, 1720})
                                .bits(std::string(100, '0') + "1")
                                .eol()
                                .eol()
                                .data();
    const Decoded d = decodeBytes(recordPage({data}));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], lineWith({{7, 8}}));
}

TEST(FaxReader, LinesSplitAcrossRecordsJoin)
{
    const QByteArray data = StreamBuilder().alignedEol().runs({30, 30, 1668}).eol().eol().eol().data();
    std::vector<QByteArray> bodies;
    for (int i = 0; i < data.size(); ++i)
        bodies.push_back(data.mid(i, 1)); // one byte per record, and some empty records
    bodies.insert(bodies.begin() + 3, QByteArray());
    const Decoded d = decodeBytes(recordPage(bodies));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], lineWith({{30, 60}}));
}

TEST(FaxReader, ConsumerCanStopAndYieldRunsEvery16Lines)
{
    const QByteArray file = pageFile({randomLines(40, 3, 10)});
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    FaxReader reader(buffer);
    int yields = 0;
    reader.setYield([&] { ++yields; });
    int seen = 0;
    reader.decodePage(1, [&](std::span<const std::uint8_t>, int) { return ++seen < 40; });
    EXPECT_EQ(yields, 2);
    seen = 0;
    const PageDecodeResult r =
        reader.decodePage(1, [&](std::span<const std::uint8_t>, int) { return ++seen < 5; });
    EXPECT_EQ(seen, 5);
    EXPECT_TRUE(r.stopped);
}

} // namespace

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(TOLLVANE_TEST_DATA "/fax/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// glyphs.pbm (200 x 12) written with two blank top lines and the margin of 50, once as
// line records and once as a fine-resolution stream without records.
TEST(FaxReader, StoredFilesDecodeToTheirPicture)
{
    const QByteArray pbm = fixture("glyphs.pbm");
    ASSERT_TRUE(pbm.startsWith("P4\n200 12\n"));
    const QByteArray bits = pbm.mid(10);
    std::vector<Line> expected(2, Line(216, 0));
    for (int y = 0; y < 12; ++y) {
        Line l(216, 0);
        for (int x = 0; x < 200; ++x)
            if (std::uint8_t(bits[y * 25 + x / 8]) & (0x80 >> (x % 8)))
                l[std::size_t((x + 50) / 8)] |= std::uint8_t(0x80 >> ((x + 50) % 8));
        expected.push_back(l);
    }
    const QByteArray records = fixture("two-pages.fax");
    EXPECT_EQ(decodeBytes(records, 1).lines, expected);
    EXPECT_EQ(decodeBytes(records, 2).lines, expected);
    const Decoded stream = decodeBytes(fixture("stream-fine.fax"));
    EXPECT_EQ(stream.lines, expected);
    EXPECT_TRUE(stream.result.header.fine());
}

} // namespace

namespace {

TEST(FaxReader, StatusReportsEveryLineAndCanAbort)
{
    const QByteArray file = faxFileFromLines(randomLines(20, 8, 6));
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    FaxReader reader(buffer);
    std::vector<ReaderStatus> seen;
    reader.setStatus([&](const ReaderStatus &s, bool &) { seen.push_back(s); });
    reader.decodePage(1, {});
    ASSERT_EQ(seen.size(), 22u);
    EXPECT_TRUE(seen.front().starting);
    EXPECT_TRUE(seen.back().ending);
    EXPECT_EQ(seen.back().lines, 20);
    EXPECT_EQ(seen.back().bytesToDo, file.size() - kFileHeaderSize - kPageHeaderSize);
    EXPECT_GT(seen.back().bytesDone, 0);

    int lines = 0;
    reader.setStatus([&](const ReaderStatus &s, bool &abort) { abort = s.lines == 5; });
    try {
        reader.decodePage(1, [&](std::span<const std::uint8_t>, int) { return ++lines > 0; });
        FAIL() << "not aborted";
    } catch (const FaxError &e) {
        EXPECT_EQ(e.kind(), FaxErrorKind::Aborted);
    }
    EXPECT_EQ(lines, 5);
}

} // namespace

namespace {

// Files a broken sender or a damaged disk could leave: each must end with the lines that
// could be decoded, or a clean error, and never read past what is there.
TEST(FaxReader, HostilePagesEndCleanly)
{
    const QByteArray good = StreamBuilder().alignedEol().runs({9, 9, 1710}).alignedEol().data();
    QByteArray random(20000, '\0');
    unsigned state = 5;
    for (char &c : random)
        c = char((state = state * 1103515245u + 12345u) >> 16);
    struct Case {
        const char *name;
        std::uint16_t flags;
        QByteArray data;
        int lines;
    };
    const std::vector<Case> cases = {
        {"empty records", kPageLineRecords, record({}) + record({}) + record(good) + record({}), 1},
        {"record claims 65535", kPageLineRecords, record(good) + QByteArray("\xFF\xFF", 2) + good, 2},
        {"endless fill", 0, good + QByteArray(100000, '\0'), 1},
        {"endless ones", 0, good + QByteArray(100000, '\xFF'), 1},
        {"random bits", 0, good + random, -1},
        {"random records", kPageLineRecords, random, -1},
        {"odd last byte", kPageLineRecords, record(good) + QByteArray(1, '\x07'), 1},
    };
    for (const Case &c : cases) {
        const Decoded d = decodeBytes(faxFile({{c.flags, c.data}}));
        if (c.lines >= 0) {
            EXPECT_EQ(int(d.lines.size()), c.lines) << c.name;
        }
        for (const Line &l : d.lines)
            EXPECT_EQ(l.size(), 216u) << c.name;
    }
}

} // namespace

namespace {

// Up to ten 0 bits are the start of an EOL in either colour, so "0000000001" is one bad
// code of ten bits; decoding goes on with the next code word of the same colour.
TEST(FaxReader, ZerosShortOfAnEolAreOneBadCode)
{
    for (int zeros : {8, 9, 10}) {
        const QByteArray data = StreamBuilder()
                                    .alignedEol()
                                    .runs({100})
                                    .bits(std::string(std::size_t(zeros), '0') + "1")
                                    .code(codes::kBlack, 28)
                                    .runs({1600})
                                    .alignedEol()
                                    .eol()
                                    .eol()
                                    .data();
        const Decoded d = decodeBytes(recordPage({data}));
        ASSERT_EQ(d.lines.size(), 1u) << zeros;
        EXPECT_EQ(d.lines[0], lineWith({{100, 128}})) << zeros;
        EXPECT_EQ(d.result.counts.badCodes, 1) << zeros;
    }
}

} // namespace
