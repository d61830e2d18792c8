#include "FaxTestSupport.h"

#include "fax/FaxConverter.h"
#include "fax/FaxError.h"
#include "fax/FaxReader.h"
#include "fax/FaxTextInput.h"
#include "fax/FaxTextLayout.h"
#include "platform/Fonts.h"
#include "platform/Gbk.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> readerLines(const QString &path)
{
    TextLineReader reader(path);
    QList<QByteArray> lines;
    while (const auto l = reader.next())
        lines << *l;
    return lines;
}

// A decoded page: its lines as rows of 1728 pixels.
std::vector<Line> pageRows(const QString &path, int page)
{
    FaxReader reader(path);
    std::vector<Line> rows;
    reader.decodePage(page, [&rows](std::span<const std::uint8_t> line, int) {
        rows.emplace_back(line.begin(), line.end());
        return true;
    });
    return rows;
}

bool blank(const Line &row)
{
    return std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == 0; });
}

int rightmostBlack(const Line &row)
{
    for (int x = int(row.size()) * 8 - 1; x >= 0; --x)
        if (pixel(row, x))
            return x;
    return -1;
}

class TextConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        tollvane::fonts::installSubstitutions();
        converter.InputDocumentType = idTextEx;
        converter.yield = [] {};
        converter.OnStatus = [this](const ConverterStatus &s, bool &) { statuses.push_back(s); };
        writeFile(path("probe.cz"), "x");
        TextInput probe(path("probe.cz"), converter.EnhFont);
        probe.open(converter.settings);
        lineHeight = probe.textLineHeight();
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Converts `text` (the intermediate file's bytes) and returns the page count.
    int convert(const QByteArray &text)
    {
        writeFile(path("tmp.cz"), text);
        converter.SetDocumentFile(path("tmp.cz"));
        converter.OutFileName = path("tmp.fax");
        converter.ConvertDocument();
        return FaxReader(path("tmp.fax")).pageCount();
    }

    QTemporaryDir dir;
    FaxConverter converter;
    std::vector<ConverterStatus> statuses;
    int lineHeight = 0;
};

} // namespace

TEST(TextLineReader, LineEndsAndTheEndOfTheFile)
{
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    const QByteArray block(4096 - 2, 'x');
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b", "", ""}}, // two empty lines after a last line end
        {"a\r\nb", {"a", "b", ""}},         // one after a last line without one
        {"a\rb\r", {"a", "b", ""}},         // CR alone ends a line
        {"a\nb\r\n", {"a\nb", "", ""}},     // LF alone does not
        {"\r\n", {"", "", ""}},
        {"a\x1A", {"a\x1A"}}, // a short block ending in 0x1A gets no CR
        {"", {}},
        // A CR ending one block and its LF opening the next are one line end.
        {block + "\r\n" + "b\r\n", {block, "b", "", ""}},
        // A block of exactly 4096 bytes is not taken as ended.
        {block + "\r\n", {block, ""}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        writeFile(dir.filePath("t.cz"), c.bytes);
        EXPECT_EQ(readerLines(dir.filePath("t.cz")), c.lines) << c.bytes.left(20).toStdString();
    }
}

TEST(TextLineReader, KeepsTheStartOfAnEndlessLineOnly)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("t.cz"), QByteArray(100000, 'y') + "\r\nz\r\n");
    const auto lines = readerLines(dir.filePath("t.cz"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray(4096, 'y'));
    EXPECT_EQ(lines[1], "z");
}

TEST(TextLineReader, MissingFileIsAFileError)
{
    try {
        TextLineReader reader(QStringLiteral("/nonexistent/tmp.cz"));
        FAIL();
    } catch (const FaxError &e) {
        EXPECT_EQ(e.kind(), FaxErrorKind::FileSystem);
    }
}

TEST(TextLine, TabsGoToMultiplesOfTheStopAndLinesKeep255Characters)
{
    EXPECT_EQ(expandTextLine(QStringLiteral("\tab\tc"), 4), QStringLiteral("    ab  c"));
    EXPECT_EQ(expandTextLine(QStringLiteral("abcd\te"), 4), QStringLiteral("abcd    e"));
    EXPECT_EQ(expandTextLine(QString(300, QLatin1Char('x')), 4).size(), 255);
    EXPECT_EQ(expandTextLine(QString(254, QLatin1Char('x')) + QLatin1Char('\t'), 4).size(), 255);
}

TEST_F(TextConversion, SixtyOneLinesMakeTwoPagesTheSecondWithLine61AndTwoEmptyLines)
{
    QByteArray text;
    for (int i = 1; i <= 61; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    ASSERT_EQ(convert(text), 2);
    const auto page1 = pageRows(path("tmp.fax"), 1), page2 = pageRows(path("tmp.fax"), 2);
    EXPECT_EQ(int(page1.size()), 60 * lineHeight);
    ASSERT_EQ(int(page2.size()), 3 * lineHeight);
    EXPECT_TRUE(
        std::any_of(page2.begin(), page2.begin() + lineHeight, [](const Line &r) { return !blank(r); }));
    EXPECT_TRUE(std::all_of(page2.begin() + lineHeight, page2.end(), blank));
}

TEST_F(TextConversion, PagesByLineCountFormFeedAndTopMargin)
{
    struct Case {
        QByteArray text;
        int linesPerPage;
        int top;
        std::vector<int> textLinesPerPage;
    };
    const Case cases[] = {
        {"a\r\nb\r\nc\r\n", 0, 0, {5}},         // no limit
        {"a\r\nb\r\nc\r\nd\r\n", 3, 0, {3, 3}}, // d and the two empty lines
        {"a\r\nb\fc\r\nd\r\n", 60, 0, {2, 4}},  // c (after the form feed) opens page 2
        {"a\f\r\nb\r\n", 60, 0, {1, 3}},        // nothing after the form feed: b opens page 2
        {"a\r\nb\r\n", 60, 10, {4}},
    };
    for (const Case &c : cases) {
        converter.settings.LinesPerPage = c.linesPerPage;
        converter.settings.TopMargin = c.top;
        ASSERT_EQ(convert(c.text), int(c.textLinesPerPage.size())) << c.text.toStdString();
        for (std::size_t p = 0; p < c.textLinesPerPage.size(); ++p) {
            const auto rows = pageRows(path("tmp.fax"), int(p) + 1);
            ASSERT_EQ(int(rows.size()), c.top + c.textLinesPerPage[p] * lineHeight) << c.text.toStdString();
            EXPECT_TRUE(std::all_of(rows.begin(), rows.begin() + c.top, blank));
            // Every page's first text line holds text.
            EXPECT_TRUE(std::any_of(rows.begin() + c.top, rows.begin() + c.top + lineHeight,
                                    [](const Line &r) { return !blank(r); }))
                << c.text.toStdString() << " page " << p + 1;
        }
    }
}

TEST_F(TextConversion, EmptyFileIsOnePageOfOneBlankLine)
{
    ASSERT_EQ(convert(QByteArray()), 1);
    const auto rows = pageRows(path("tmp.fax"), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(blank(rows[0]));
}

TEST_F(TextConversion, LongLineIsCutAtThePageEdgeAndLettersAreDoubled)
{
    ASSERT_EQ(convert(QByteArray(250, 'W') + "\r\n"), 1);
    const auto rows = pageRows(path("tmp.fax"), 1);
    ASSERT_EQ(int(rows.size()), 3 * lineHeight); // one text line: nothing wrapped
    int right = -1;
    for (const Line &r : rows)
        right = std::max(right, rightmostBlack(r));
    // The text reaches the end of the coded line (margin + 1678 pixels), within a letter's gap.
    EXPECT_GT(right, 1728 - 40);
    // Every black run on the page starts at an even offset from the margin: pixels doubled.
    for (const Line &r : rows)
        for (int x = 50; x < 1728; ++x) {
            if (pixel(r, x) && !pixel(r, x - 1)) {
                ASSERT_EQ((x - 50) % 2, 0) << x;
            }
        }
}

TEST_F(TextConversion, StatusEndsWithEveryByteConverted)
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "some text of a line\r\n";
    convert(text);
    ASSERT_FALSE(statuses.empty());
    EXPECT_TRUE(statuses.front().starting);
    EXPECT_TRUE(statuses.back().ending);
    EXPECT_EQ(statuses.back().bytesToConvert, text.size());
    EXPECT_EQ(statuses.back().bytesConverted * 100 / statuses.back().bytesToConvert, 100);
    // The bar moves on the way.
    const auto mid = statuses[statuses.size() / 2];
    EXPECT_GT(mid.bytesConverted, 0);
    EXPECT_LT(mid.bytesConverted, text.size());
}

TEST_F(TextConversion, DocumentFileNamesTheOutputAndMissingInputIsAnError)
{
    converter.SetDocumentFile(QStringLiteral("tmp.cz"));
    EXPECT_EQ(converter.OutFileName, QStringLiteral("tmp.APF"));
    converter.SetDocumentFile(QStringLiteral("/some/where/notes.v2.txt"));
    EXPECT_EQ(converter.OutFileName, QStringLiteral("/some/where/notes.v2.APF"));
    converter.SetDocumentFile(path("missing.cz"));
    converter.OutFileName = path("out.fax");
    EXPECT_THROW(converter.ConvertDocument(), FaxError);
}

// ---- the layout ---------------------------------------------------------------------

namespace {
// The lines the layout writes, without their CR LF.
QList<QByteArray> laidOut(const TextLayoutBuffer &buffer, const QString &file)
{
    buffer.WriteLines(file);
    QByteArray bytes = readFile(file);
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        EXPECT_GE(end, 0) << "a line without CR LF";
        if (end < 0)
            break;
        lines << bytes.mid(at, end - at);
        at = end + 2;
    }
    return lines;
}

QByteArray gbkBytes(const char *utf8)
{
    return tollvane::gbk::encode(QString::fromUtf8(utf8));
}
} // namespace

TEST(TextLayout, ParagraphsBecomeLinesInGbk)
{
    tollvane::fonts::installSubstitutions();
    QTemporaryDir dir;
    TextLayoutBuffer buffer;
    struct Case {
        QString text;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\nb\r\n"), {"a", "b"}}, // no empty line after the last line end
        {QStringLiteral("a\nb"), {"a", "b"}},
        {QStringLiteral("a\rb\r\n\r\n"), {"a", "b", ""}},
        {QString(), {}},
        {QStringLiteral("x\tc\fd"), {"x\tc\fd"}},                       // tabs and form feeds go through
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), {"ab"}}, // NUL is not text
        {QStringLiteral("你好"), {gbkBytes("你好")}},
    };
    for (const Case &c : cases) {
        buffer.SetText(c.text);
        EXPECT_EQ(laidOut(buffer, dir.filePath("tmp.cz")), c.lines) << c.text.toStdString();
    }
    EXPECT_EQ(TextLayoutBuffer().sizeInBytes(), 9); // "RichEdit1" until a file is loaded
}

TEST(TextLayout, LinesWiderThanTheBoxBreakAtWordsAndLongWordsAnywhere)
{
    tollvane::fonts::installSubstitutions();
    QTemporaryDir dir;
    TextLayoutBuffer buffer;
    QString words;
    for (int i = 0; i < 1000; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    buffer.SetText(words + QLatin1Char('\n') + QString(100000, QLatin1Char('x')));
    const auto lines = laidOut(buffer, dir.filePath("tmp.cz"));
    ASSERT_GT(lines.size(), 30);
    QFontMetrics fm(buffer.font);
    QByteArray joined;
    int wordLines = 0;
    for (const QByteArray &l : lines) {
        EXPECT_LE(fm.horizontalAdvance(QString::fromLatin1(l).trimmed()), buffer.width);
        if (l.startsWith("word")) {
            ++wordLines;
            joined += l;
            EXPECT_TRUE(l.endsWith(' ')) << l.toStdString(); // broken after a word
        }
    }
    EXPECT_EQ(QString::fromLatin1(joined), words);
    EXPECT_GT(wordLines, 1);
    qsizetype xs = 0;
    for (const QByteArray &l : lines)
        if (l.startsWith('x'))
            xs += l.size();
    EXPECT_EQ(xs, 100000);
}

TEST(TextLayout, AParagraphLaidOutInPiecesKeepsPairsAndLineEndsWhole)
{
    // Pieces of an endless paragraph are cut in the middle of a text; the cut must fall
    // neither inside a surrogate pair nor between a CR and its LF at a slice's end.
    tollvane::fonts::installSubstitutions();
    QTemporaryDir dir;
    TextLayoutBuffer buffer;
    const QString pair = QString::fromUtf8("𠀀");
    QString pairs = QStringLiteral("x");
    for (int i = 0; i < 100000; ++i)
        pairs += pair;
    const QString endAtSlice = QString(256 * 1024 - 1, QLatin1Char('x')) + QStringLiteral("\r\ny");
    for (const QString &text : {pairs, endAtSlice}) {
        buffer.SetText(text);
        QByteArray joined;
        const auto lines = laidOut(buffer, dir.filePath("tmp.cz"));
        for (const QByteArray &l : lines) {
            EXPECT_FALSE(l.contains('\r'));
            joined += l;
        }
        QString expected = text;
        expected.remove(QStringLiteral("\r\n"));
        EXPECT_EQ(joined, gbkBytes(expected.toUtf8().constData())) << lines.size();
    }
    EXPECT_EQ(laidOut(buffer, dir.filePath("tmp.cz")).back(), "y");
}

TEST(TextLayout, FilesAreUtf8WhenValidElseGbk)
{
    struct Case {
        QByteArray bytes;
        TextFileEncoding encoding;
    };
    const Case cases[] = {
        {"plain ascii", TextFileEncoding::Utf8},
        {QString::fromUtf8("你好").toUtf8(), TextFileEncoding::Utf8},
        {gbkBytes("你好"), TextFileEncoding::Gbk},
        {"\xEF\xBB\xBF" + gbkBytes("你好"), TextFileEncoding::Utf8}, // the mark decides
        {"\xC0\x80", TextFileEncoding::Gbk},                         // overlong: not UTF-8
        {"\xED\xA0\x80", TextFileEncoding::Gbk},                     // a surrogate: not UTF-8
        {"ok \xE4\xBD", TextFileEncoding::Gbk},                      // cut short
        {QByteArrayLiteral("\xFF\xFEo\0k\0"), TextFileEncoding::Utf16Le},
        {QByteArrayLiteral("\xFE\xFF\0o\0k"), TextFileEncoding::Utf16Be},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detectTextFileEncoding(c.bytes), c.encoding) << c.bytes.toHex().toStdString();

    QTemporaryDir dir;
    TextLayoutBuffer buffer;
    for (const QByteArray &file : {QString::fromUtf8("中文").toUtf8(), gbkBytes("中文"),
                                   QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("中文").toUtf8()}) {
        writeFile(dir.filePath("in.txt"), file);
        buffer.LoadFromFile(dir.filePath("in.txt"));
        EXPECT_EQ(laidOut(buffer, dir.filePath("tmp.cz")), QList<QByteArray>{gbkBytes("中文")});
    }
    // A file that cannot be read keeps the text held before.
    EXPECT_THROW(buffer.LoadFromFile(dir.filePath("gone.txt")), FaxError);
    EXPECT_EQ(laidOut(buffer, dir.filePath("tmp.cz")), QList<QByteArray>{gbkBytes("中文")});
}

TEST(TextLayout, FilesThatAreNotTextAreRefusedAndTheTextHeldIsKept)
{
    QImage noise(40, 40, QImage::Format_RGB32);
    std::mt19937 random(18);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random());
    QByteArray png;
    QBuffer pngOut(&png);
    pngOut.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&pngOut, "PNG"));
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray elf = self.read(kTextSniffBytes);
    ASSERT_TRUE(elf.startsWith("\x7F" "ELF"));
    QByteArray bytes(3000, '\0');
    for (char &b : bytes)
        b = char(random());
    const std::pair<const char *, QByteArray> refused[] = {{"png", png}, {"elf", elf}, {"random", bytes}};

    QTemporaryDir dir;
    TextLayoutBuffer buffer;
    buffer.SetText(QStringLiteral("held"));
    for (const auto &[name, file] : refused) {
        EXPECT_FALSE(looksLikeText(file)) << name;
        writeFile(dir.filePath("in.txt"), file);
        try {
            buffer.LoadFromFile(dir.filePath("in.txt"));
            ADD_FAILURE() << name << " taken as text";
        } catch (const FaxError &e) {
            EXPECT_EQ(e.kind(), FaxErrorKind::BadFormat) << name;
        }
        EXPECT_EQ(laidOut(buffer, dir.filePath("tmp.cz")), QList<QByteArray>{"held"}) << name;
    }

    // Text with a few stray NULs, bytes that are not GBK, control characters text uses,
    // or an endless line is laid out as before.
    QByteArray letter;
    QList<QByteArray> letterLines;
    for (int i = 0; i < 20; ++i) {
        letterLines << "Dear sir, line " + QByteArray::number(i) + " of the letter";
        letter += letterLines.back() + "\r\n";
    }
    const std::pair<QByteArray, QList<QByteArray>> accepted[] = {
        {QByteArrayLiteral("one\0\r\ntwo\0\0\r\n"), {"one", "two"}},
        {"\x81\x20\xFF\xFE x\r\n", {}},
        {"\x1B[1mbold\x1B[0m\tB\bB\f\r\n", {"\x1B[1mbold\x1B[0m\tB\bB\f"}},
        {QByteArray(200000, 'x') + "\r\n", {}},
    };
    for (const auto &[start, startLines] : accepted) {
        SCOPED_TRACE(start.left(20).toHex().toStdString());
        const QByteArray file = start + letter;
        EXPECT_TRUE(looksLikeText(file)) << start.left(20).toHex().toStdString();
        writeFile(dir.filePath("in.txt"), file);
        buffer.LoadFromFile(dir.filePath("in.txt"));
        const auto lines = laidOut(buffer, dir.filePath("tmp.cz"));
        ASSERT_GT(lines.size(), letterLines.size());
        EXPECT_EQ(lines.mid(0, startLines.size()), startLines);
        EXPECT_EQ(lines.mid(lines.size() - letterLines.size()), letterLines);
    }
}

TEST(TextLayout, Utf16FilesWithAMarkLayOutAsTheirUtf8Twin)
{
    tollvane::fonts::installSubstitutions();
    QString text;
    for (int i = 1; i <= 80; ++i)
        text += QString::fromUtf8("第%1行 传真 text 𠀀 \tend\r\n").arg(i);
    QTemporaryDir dir;
    TextLayoutBuffer buffer;
    writeFile(dir.filePath("in.txt"), text.toUtf8());
    buffer.LoadFromFile(dir.filePath("in.txt"));
    const auto twin = laidOut(buffer, dir.filePath("tmp.cz"));
    ASSERT_EQ(twin.size(), 80);
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray file = encoder.encode(text);
        ASSERT_TRUE(file.startsWith(encoding == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF"));
        writeFile(dir.filePath("in.txt"), file);
        buffer.LoadFromFile(dir.filePath("in.txt"));
        EXPECT_EQ(laidOut(buffer, dir.filePath("tmp.cz")), twin) << int(encoding);
    }
}

#ifdef TOLLVANE_TOOL
#include <QProcess>

namespace {
struct ToolRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};
ToolRun textToFax(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TOLLVANE_TOOL), QStringList{QStringLiteral("text-to-fax")} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}
QByteArray timeless(const QString &path)
{
    return tollvane::fax::test::withoutCreationTime(readFile(path));
}
} // namespace

TEST(TextToFaxTool, MakesWhatTheLayoutAndConverterMakeInProcess)
{
    tollvane::fonts::installSubstitutions();
    // In process under the program's own application font, as its window converts.
    const QFont before = QGuiApplication::font();
    tollvane::fonts::useUnhintedText();
    const auto restore = qScopeGuard([&before] { QGuiApplication::setFont(before); });
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 1; i <= 70; ++i)
        text += QString::fromUtf8("第%1行 line\tof text\r\n").arg(i).toUtf8();
    writeFile(dir.filePath("in.txt"), text);
    struct Case {
        QStringList options;
        QFont font; // both fonts when set
        int margin, top, lines;
        QByteArray pages;
    };
    QFont chosen(QStringLiteral("宋体"));
    chosen.setPointSizeF(12);
    const Case cases[] = {
        {{}, QFont(), 50, 0, 60, "pages 2\n"},
        {{"--margin", "0", "--top", "10", "--lines", "30", "--font", "宋体", "--size", "12"},
         chosen,
         0,
         10,
         30,
         "pages 3\n"},
    };
    for (const Case &c : cases) {
        const ToolRun run =
            textToFax(c.options + QStringList{dir.filePath("in.txt"), dir.filePath("tool.fax")});
        ASSERT_EQ(run.exitCode, 0) << c.options.join(' ').toStdString();
        EXPECT_EQ(run.out, c.pages);

        TextLayoutBuffer layout;
        FaxConverter converter;
        converter.InputDocumentType = idTextEx;
        converter.yield = [] {};
        if (!c.options.isEmpty())
            layout.font = converter.EnhFont = c.font;
        converter.settings.LeftMargin = c.margin;
        converter.settings.TopMargin = c.top;
        converter.settings.LinesPerPage = c.lines;
        layout.LoadFromFile(dir.filePath("in.txt"));
        layout.WriteLines(dir.filePath("tmp.cz"));
        converter.SetDocumentFile(dir.filePath("tmp.cz"));
        converter.OutFileName = dir.filePath("here.fax");
        converter.ConvertDocument();
        EXPECT_EQ(timeless(dir.filePath("tool.fax")), timeless(dir.filePath("here.fax")));
    }
}

TEST(TextToFaxTool, BadArgumentsAndMissingInput)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("in.txt"), "x\r\n");
    EXPECT_EQ(textToFax({"--margin", "1.5", dir.filePath("in.txt"), dir.filePath("o.fax")}).exitCode, 2);
    EXPECT_EQ(textToFax({"--size", "0", dir.filePath("in.txt"), dir.filePath("o.fax")}).exitCode, 2);
    EXPECT_EQ(textToFax({dir.filePath("in.txt")}).exitCode, 2);
    EXPECT_EQ(textToFax({dir.filePath("gone.txt"), dir.filePath("o.fax")}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("o.fax")));

    // A file that is not text makes no pages and leaves an earlier result alone.
    writeFile(dir.filePath("o.fax"), "earlier");
    writeFile(dir.filePath("bin.txt"), QByteArray("\x7F" "ELF\2\1\1") + QByteArray(200, '\0'));
    const ToolRun binary = textToFax({dir.filePath("bin.txt"), dir.filePath("o.fax")});
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_TRUE(binary.out.isEmpty());
    EXPECT_TRUE(binary.err.contains("bin.txt: not a text file")) << binary.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("o.fax")), "earlier");
}
#endif
