#include "FaxTestSupport.h"

#include "fax/FaxConverter.h"
#include "fax/FaxError.h"
#include "fax/FaxReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

// Pages of given lines; each page's lines are followed by the end-of-page line, which
// carries a black pattern so that writing it by mistake would show.
class LinesInput : public ConverterInput {
public:
    explicit LinesInput(std::vector<std::vector<Line>> pages, bool wantDouble = false)
        : m_pages(std::move(pages)), m_double(wantDouble)
    {
    }
    LineResult nextLine(std::span<std::uint8_t> line) override
    {
        const auto &page = m_pages[m_page];
        if (m_line == page.size()) {
            std::fill(line.begin(), line.end(), 0xFF);
            ++m_page;
            m_line = 0;
            return {true, m_page < m_pages.size()};
        }
        std::copy(page[m_line].begin(), page[m_line].end(), line.begin());
        ++m_line;
        ++m_done;
        return {};
    }
    bool wantsDoubleWidth(const ConverterSettings &) const override { return m_double; }
    void open(const ConverterSettings &) override { ++opened; }
    void close() override { ++closed; }
    qint64 bytesDone() const override { return m_done * 216; }
    qint64 bytesToDo() const override { return 10 * 216; }
    int opened = 0;
    int closed = 0;

private:
    std::vector<std::vector<Line>> m_pages;
    bool m_double;
    std::size_t m_page = 0;
    std::size_t m_line = 0;
    qint64 m_done = 0;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FaxConverter, WritesTopMarginPagesAndSkipsTheEndOfPageLine)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("tmp.fax");
    const Line a = lineWith({{10, 20}}), b = lineWith({{500, 900}});
    LinesInput input({{a, b}, {b}, {}});
    FaxConverter conv;
    conv.settings.TopMargin = 3;
    conv.settings.StationId = "1234";
    int yields = 0;
    conv.yield = [&] { ++yields; };
    std::vector<ConverterStatus> seen;
    conv.OnStatus = [&](const ConverterStatus &s, bool &) { seen.push_back(s); };
    conv.convert(input, out);

    const QByteArray file = readAll(out);
    FaxFileHeader h;
    ASSERT_TRUE(FaxFileHeader::parse(file.constData(), h));
    EXPECT_EQ(h.pageCount, 3);
    EXPECT_EQ(h.stationId, QByteArray("1234"));
    const Line white(216, 0);
    // The default margin of 50 shifts every line right and cuts its last 50 pixels.
    const Line aShifted = lineWith({{60, 70}}), bShifted = lineWith({{550, 950}});
    EXPECT_EQ(decodeBytes(file, 1).lines, (std::vector<Line>{white, white, white, aShifted, bShifted}));
    EXPECT_EQ(decodeBytes(file, 2).lines, (std::vector<Line>{white, white, white, bShifted}));
    EXPECT_EQ(decodeBytes(file, 3).lines, (std::vector<Line>{white, white, white}));
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(input.opened, 1);
    EXPECT_EQ(input.closed, 1);

    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(seen.front().starting);
    EXPECT_TRUE(seen.back().ending);
    EXPECT_EQ(seen.back().pagesConverted, 3);
    EXPECT_EQ(seen.back().linesConverted, 3);
    EXPECT_EQ(seen.back().bytesConverted, 3 * 216);
    EXPECT_EQ(seen.size(), 2u + 3 + 3) << "start, one report per line asked for, end";
}

TEST(FaxConverter, DoubleWidthNeedsBothTheInputAndTheOption)
{
    QTemporaryDir dir;
    const Line a = lineWith({{0, 1}, {10, 12}});
    struct Case {
        bool inputWants;
        unsigned options;
        Line expected;
    };
    const Line doubled = lineWith({{40, 42}, {60, 64}}); // pixel x at 2 * margin + 2x
    const Line plain = lineWith({{20, 21}, {30, 32}});
    for (const Case &c :
         {Case{true, coDoubleWidth, doubled}, Case{true, 0, plain}, Case{false, coDoubleWidth, plain}}) {
        LinesInput input({{a}}, c.inputWants);
        FaxConverter conv;
        conv.settings.LeftMargin = 20;
        conv.settings.Options = c.options;
        conv.convert(input, dir.filePath("d.fax"));
        const Decoded d = decodeBytes(readAll(dir.filePath("d.fax")));
        ASSERT_EQ(d.lines.size(), 1u);
        EXPECT_EQ(d.lines[0], c.expected) << c.inputWants << " " << c.options;
    }
}

TEST(FaxConverter, AbortFromStatusStopsWithAbortError)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("a.fax");
    LinesInput input({randomLines(8, 2, 10)});
    FaxConverter conv;
    conv.OnStatus = [&](const ConverterStatus &s, bool &abort) { abort = s.linesConverted == 4; };
    try {
        conv.convert(input, out);
        FAIL() << "conversion was not aborted";
    } catch (const FaxError &e) {
        EXPECT_EQ(e.kind(), FaxErrorKind::Aborted);
    }
    EXPECT_EQ(input.closed, 1);
    // The output stays as written: a provisional header with no finished page.
    const QByteArray file = readAll(out);
    FaxFileHeader h;
    ASSERT_TRUE(FaxFileHeader::parse(file.constData(), h));
    EXPECT_EQ(h.pageCount, 0);
    EXPECT_EQ(file.mid(6, 58), QByteArray(4, '\0') + QByteArray(22, '\0') + QByteArray("\0\0\x40\0\0\0", 6) +
                                   QByteArray(26, '\0'))
        << "provisional header: no time, no station, page count 0, first page at 64";
    EXPECT_GT(file.size(), kFileHeaderSize + kPageHeaderSize);
}

TEST(FaxConverter, UnwritableOutputIsAFileError)
{
    QTemporaryDir dir;
    LinesInput input({{Line(216, 0)}});
    FaxConverter conv;
    EXPECT_THROW(conv.convert(input, dir.filePath("no/such/dir/x.fax")), FaxError);
    EXPECT_EQ(input.closed, 1);
}

TEST(FaxConverter, MorePagesThanTheHeaderCountsAreAnError)
{
    QTemporaryDir dir;
    FaxConverter conv;
    conv.settings.Options = 0;
    for (const int pages : {65535, 65536}) {
        LinesInput input{std::vector<std::vector<Line>>(std::size_t(pages))};
        if (pages == 65535) {
            conv.convert(input, dir.filePath("x.fax"));
            EXPECT_EQ(FaxReader(dir.filePath("x.fax")).pageCount(), 65535);
        } else {
            EXPECT_THROW(conv.convert(input, dir.filePath("x.fax")), FaxError);
        }
    }
}

} // namespace
