#include "fax/FaxTextLayout.h"

#include "fax/FaxError.h"
#include "fax/FaxTextStrip.h"
#include "fax/PageFont.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tollvane::fax {

namespace {
// Text is decoded and laid out a slice at a time, so a huge file never becomes one huge
// document; paragraphs are laid out independently, so the lines are the same.
constexpr qsizetype kDecodeSlice = 256 * 1024;
constexpr qsizetype kLayoutChunk = 64 * 1024; // characters per document
constexpr qsizetype kLongestParagraph = 32 * 1024; // characters, some 90 lines of the box

bool hasUtf8Bom(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}
bool hasUtf16LeBom(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE");
}
bool hasUtf16BeBom(QByteArrayView bytes)
{
    return bytes.startsWith("\xFE\xFF");
}

// Control characters text carries: backspace (overstruck manual pages), tab, LF, FF,
// CR, the end-of-file mark 0x1A and ESC (terminal colours in logs).
bool isTextControl(unsigned char b)
{
    return b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x1A || b == 0x1B;
}
} // namespace

bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int n;
        unsigned lowest;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            lowest = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            lowest = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (end - p <= n)
            return false;
        unsigned cp = b & (0x3F >> n);
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

bool looksLikeText(QByteArrayView head)
{
    if (hasUtf8Bom(head) || hasUtf16LeBom(head) || hasUtf16BeBom(head))
        return true;
    head = head.first(std::min(head.size(), kTextSniffBytes));
    qsizetype foreign = 0;
    for (const char ch : head) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 && !isTextControl(b))
            ++foreign;
    }
    // Compressed or random bytes hold about one in ten of these, a program's far more;
    // a text with a few stray NULs, or with bytes that are not GBK, stays far below one
    // in twenty, and a handful are never enough to refuse a short file.
    return foreign <= 8 || foreign * 20 <= head.size();
}

TextFileEncoding detectTextFileEncoding(const QByteArray &bytes)
{
    if (hasUtf16LeBom(bytes))
        return TextFileEncoding::Utf16Le;
    if (hasUtf16BeBom(bytes))
        return TextFileEncoding::Utf16Be;
    if (hasUtf8Bom(bytes) || isValidUtf8(bytes.constData(), bytes.size()))
        return TextFileEncoding::Utf8;
    return TextFileEncoding::Gbk;
}

TextLayoutBuffer::TextLayoutBuffer() : font(QStringLiteral("宋体"))
{
    font.setPixelSize(12);
    SetText(QStringLiteral("RichEdit1"));
}

void TextLayoutBuffer::SetText(const QString &text)
{
    m_bytes = text.toUtf8();
    m_encoding = TextFileEncoding::Utf8;
}

void TextLayoutBuffer::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(path, file.errorString());
    // The start decides whether this is text, before a large file is read in whole (in
    // one piece: a second copy would double what a large text costs).
    if (!looksLikeText(file.peek(kTextSniffBytes)))
        throw FaxError(FaxErrorKind::BadFormat, path + QStringLiteral(": not a text file"));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(path, file.errorString());
    m_encoding = detectTextFileEncoding(bytes);
    m_bytes = std::move(bytes);
}

namespace {
// Paragraphs out of decoded slices; a CR at a slice's end waits for the next slice,
// which may open with its LF.
class ParagraphSplitter {
public:
    // Appends text; complete paragraphs go to `out`.
    void add(QStringView text, QStringList &out)
    {
        m_rest.append(text);
        qsizetype start = 0;
        const qsizetype n = m_rest.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = m_rest.at(i);
            if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                continue;
            if (c == QLatin1Char('\r') && i + 1 == n)
                break; // its LF may come with the next slice
            out.append(m_rest.mid(start, i - start));
            if (c == QLatin1Char('\r') && m_rest.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        // A text without line ends must not become one paragraph of the whole file, and a
        // run of letters with no place to break costs the square of its length to lay
        // out (a million letters took half a minute, the window frozen): such text is laid
        // out in pieces, which only moves the breaks where the pieces meet. A surrogate
        // pair, or a CR waiting for its LF, stays whole.
        while (n - start >= kLongestParagraph) {
            qsizetype piece = kLongestParagraph;
            const QChar last = m_rest.at(start + piece - 1);
            if (last.isHighSurrogate() || last == QLatin1Char('\r'))
                --piece;
            out.append(m_rest.mid(start, piece));
            start += piece;
        }
        m_rest.remove(0, start);
    }
    // The end of the text: a last paragraph without a line end, or a lone CR's.
    void finish(QStringList &out)
    {
        if (m_rest.isEmpty())
            return;
        if (m_rest.endsWith(QLatin1Char('\r')))
            m_rest.chop(1);
        out.append(m_rest);
        m_rest.clear();
    }
    qsizetype pending() const { return m_rest.size(); }

private:
    QString m_rest;
};

class LineWriter {
public:
    LineWriter(const QString &path, const QFont &font, int width, const std::function<void()> &beforeLine)
        : m_file(path), m_beforeLine(beforeLine), m_device(1, 1, QImage::Format_Mono),
          m_metrics(font, nullptr), m_width(width)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throwFileError(path, m_file.errorString());
        // Fonts sized in points take the same pixel sizes on every machine.
        m_device.setDotsPerMeterX(kTextDotsPerMeter);
        m_device.setDotsPerMeterY(kTextDotsPerMeter);
        m_document.documentLayout()->setPaintDevice(&m_device);
        m_document.setDocumentMargin(0);
        m_document.setDefaultFont(pageFont(font));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_document.setDefaultTextOption(option);
        m_document.setTextWidth(width);
        m_document.setUndoRedoEnabled(false);
        m_metrics = QFontMetrics(pageFont(font), &m_device);
        m_widest = std::max(1, m_metrics.maxWidth());
    }

    void layOut(QStringList &paragraphs)
    {
        QStringList wrapping;
        for (QString &p : paragraphs) {
            p.remove(QChar(0));
            if (!surelyFits(p)) {
                wrapping.append(std::move(p));
                continue;
            }
            // A paragraph that fits on one line in any case is that line; the ones before
            // it go first.
            wrap(wrapping);
            writeLine(p);
        }
        wrap(wrapping);
        paragraphs.clear();
    }

    qint64 finish()
    {
        if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
            throwFileError(m_file.fileName(), m_file.errorString());
        m_file.close();
        return m_lines;
    }

private:
    // Shaping text is most of what a layout costs, and most lines of a letter are far
    // shorter than the box: a paragraph of n characters, each drawn by the font itself and
    // none a tab or control character, is at most n times the font's widest advance wide.
    bool surelyFits(const QString &p) const
    {
        if (p.size() * m_widest > m_width)
            return false;
        for (const QChar c : p)
            if (c.unicode() < 0x20 || c.isSurrogate() || !m_metrics.inFont(c))
                return false;
        return true;
    }

    void wrap(QStringList &paragraphs)
    {
        if (paragraphs.isEmpty())
            return;
        m_document.setPlainText(paragraphs.join(QLatin1Char('\n')));
        paragraphs.clear();
        QAbstractTextDocumentLayout *layout = m_document.documentLayout();
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            layout->blockBoundingRect(block); // lays the block out
            const QTextLayout *lines = block.layout();
            const QString text = block.text();
            const int count = std::max(1, lines->lineCount());
            for (int i = 0; i < count; ++i) {
                QStringView line;
                if (i < lines->lineCount()) {
                    const QTextLine l = lines->lineAt(i);
                    line = QStringView(text).mid(l.textStart(), l.textLength());
                }
                writeLine(line);
            }
        }
    }

    void writeLine(QStringView line)
    {
        if (m_beforeLine)
            m_beforeLine();
        QByteArray bytes = m_encoder.encode(line);
        bytes.append("\r\n");
        if (m_file.write(bytes) != bytes.size())
            throwFileError(m_file.fileName(), m_file.errorString());
        ++m_lines;
    }

    QFile m_file;
    const std::function<void()> &m_beforeLine;
    QImage m_device;
    QTextDocument m_document;
    QFontMetrics m_metrics;
    int m_width;
    int m_widest = 1;
    QStringEncoder m_encoder{"GB18030", QStringEncoder::Flag::Stateless};
    qint64 m_lines = 0;
};
} // namespace

namespace {
QStringDecoder decoderFor(TextFileEncoding encoding)
{
    switch (encoding) {
    case TextFileEncoding::Utf8:
        return QStringDecoder(QStringDecoder::Utf8);
    case TextFileEncoding::Utf16Le:
        return QStringDecoder(QStringDecoder::Utf16LE);
    case TextFileEncoding::Utf16Be:
        return QStringDecoder(QStringDecoder::Utf16BE);
    case TextFileEncoding::Gbk:
        break;
    }
    return QStringDecoder("GB18030");
}
} // namespace

qint64 TextLayoutBuffer::WriteLines(const QString &path, const std::function<void(qint64)> &beforeLine) const
{
    qint64 laidOut = 0; // bytes before the slices whose paragraphs wait for their lines
    const std::function<void()> eachLine = [&] {
        if (beforeLine)
            beforeLine(laidOut);
    };
    LineWriter writer(path, font, width, eachLine);
    QStringDecoder decoder = decoderFor(m_encoding);
    ParagraphSplitter splitter;
    QStringList paragraphs;
    qsizetype chunkChars = 0;
    for (qsizetype at = 0; at < m_bytes.size(); at += kDecodeSlice) {
        const QString text = decoder.decode(
            QByteArrayView(m_bytes.constData() + at, std::min(kDecodeSlice, m_bytes.size() - at)));
        const qsizetype before = paragraphs.size();
        splitter.add(text, paragraphs);
        for (qsizetype i = before; i < paragraphs.size(); ++i)
            chunkChars += paragraphs[i].size();
        if (chunkChars >= kLayoutChunk) {
            writer.layOut(paragraphs);
            chunkChars = 0;
            // Only the splitter's unfinished paragraph is left of the text decoded so far.
            laidOut = std::min(m_bytes.size(), at + kDecodeSlice);
        }
    }
    splitter.finish(paragraphs);
    writer.layOut(paragraphs);
    return writer.finish();
}

} // namespace tollvane::fax
