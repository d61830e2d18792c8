#include "fax/FaxTextInput.h"

#include "fax/FaxError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

namespace tollvane::fax {

namespace {
constexpr qsizetype kReadBlock = 4096;
constexpr int kMaxLineCharacters = 255;
// What a line keeps of its bytes before decoding: far more than 255 characters take
// even in four-byte codes or as tabs, so a file without line ends cannot fill memory.
constexpr qsizetype kMaxLineBytes = 4096;
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEof = '\x1A';

// Each bit of a byte doubled: 0b1010'0000 -> 0b11001100'00000000.
struct DoublingTable {
    std::array<std::uint16_t, 256> v{};
    DoublingTable()
    {
        for (int b = 0; b < 256; ++b) {
            std::uint16_t d = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i))
                    d |= std::uint16_t(3u << (2 * i));
            v[std::size_t(b)] = d;
        }
    }
};
const DoublingTable &doubling()
{
    static const DoublingTable t;
    return t;
}
} // namespace

// ---- TextLineReader ------------------------------------------------------------------

TextLineReader::TextLineReader(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throwFileError(path, m_file.errorString());
    m_size = m_file.size();
}

bool TextLineReader::fill()
{
    m_blockStart += m_block.size() - (m_crAdded ? 1 : 0);
    m_block.resize(kReadBlock);
    const qint64 got = m_file.read(m_block.data(), kReadBlock);
    if (got < 0)
        throwFileError(m_file.fileName(), m_file.errorString());
    m_block.resize(got);
    m_pos = 0;
    m_crAdded = false;
    if (got == 0)
        return false;
    if (got < kReadBlock && m_block.back() != kCr && m_block.back() != kEof) {
        m_block.append(kCr);
        m_crAdded = true;
    }
    return true;
}

std::optional<QByteArray> TextLineReader::next()
{
    if (m_done)
        return std::nullopt;
    QByteArray line;
    for (;;) {
        if (m_pos >= m_block.size()) {
            if (!fill()) {
                // The read that meets the end gives the line so far, empty or not.
                m_done = true;
                m_consumed = m_size;
                if (m_size == 0)
                    return std::nullopt;
                return line;
            }
            if (m_skipLf) {
                m_skipLf = false;
                if (m_block.front() == kLf)
                    m_pos = 1;
            }
        }
        const char *data = m_block.constData();
        const qsizetype end = m_block.size();
        const char *cr = static_cast<const char *>(std::memchr(data + m_pos, kCr, std::size_t(end - m_pos)));
        const qsizetype stop = cr ? cr - data : end;
        const qsizetype room = kMaxLineBytes - line.size();
        if (room > 0)
            line.append(data + m_pos, std::min(stop - m_pos, room));
        if (!cr) {
            m_pos = end;
            continue;
        }
        m_pos = stop + 1;
        if (m_pos < end) {
            if (data[m_pos] == kLf)
                ++m_pos;
        } else {
            m_skipLf = true;
        }
        m_consumed = std::min(m_blockStart + m_pos, m_size);
        return line;
    }
}

// ---- the line's text -----------------------------------------------------------------

QString expandTextLine(const QString &text, int tabStop)
{
    const int stop = std::max(1, tabStop);
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), kMaxLineCharacters));
    for (const QChar c : text) {
        if (out.size() >= kMaxLineCharacters)
            break;
        if (c == QLatin1Char('\t')) {
            const qsizetype spaces = stop - out.size() % stop;
            out.append(
                QString(std::min<qsizetype>(spaces, kMaxLineCharacters - out.size()), QLatin1Char(' ')));
        } else {
            out.append(c);
        }
    }
    // A character in two halves is not cut in the middle.
    if (out.size() == kMaxLineCharacters && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

// ---- TextInput -----------------------------------------------------------------------

TextInput::TextInput(const QString &path, const QFont &font) : m_path(path), m_font(font) {}

void TextInput::open(const ConverterSettings &settings)
{
    m_settings = settings;
    m_reader.emplace(m_path);
    m_emptyFile = m_reader->size() == 0;
    const int margin = std::clamp(settings.LeftMargin, 0, kStandardWidth - 1);
    // The strip's rows, padded to whole 16-pixel words; the left half of each is shown,
    // every pixel doubled, from the line's first pixel on.
    const int width = kStandardWidth - margin;
    const int half = (width + 15) / 16;
    m_strip = std::make_unique<TextStrip>(m_font, width, 8 * std::min(half, kStandardWidth / 16));
    m_height = m_strip->height();
    m_rows.assign(std::size_t(m_height) * (kStandardWidth / 8), 0);
    m_row = m_height; // no text line drawn yet
    m_count = 0;
    m_pageEndPending = false;
    m_firstLine = true;
    m_pending.reset();
}

void TextInput::close()
{
    m_strip.reset();
    m_reader.reset();
}

qint64 TextInput::bytesDone() const
{
    return m_reader ? m_reader->consumed() : 0;
}

qint64 TextInput::bytesToDo() const
{
    return m_reader ? m_reader->size() : 0;
}

std::optional<QString> TextInput::take()
{
    if (m_pending) {
        std::optional<QString> p = std::move(m_pending);
        m_pending.reset();
        return p;
    }
    if (const auto bytes = m_reader->next()) {
        for (const char c : *bytes)
            if (static_cast<unsigned char>(c) >= 0x80)
                return m_decoder.decode(*bytes);
        return QString::fromLatin1(*bytes);
    }
    return std::nullopt;
}

ConverterInput::LineResult TextInput::nextLine(std::span<std::uint8_t> line)
{
    constexpr std::size_t kLineBytes = kStandardWidth / 8;
    if (m_emptyFile) {
        // An empty document is one page of a single blank line.
        if (m_firstLine) {
            m_firstLine = false;
            return {};
        }
        return {true, false};
    }
    if (m_row < m_height) {
        const auto *row = m_rows.data() + std::size_t(m_row++) * kLineBytes;
        std::copy(row, row + std::min(kLineBytes, line.size()), line.begin());
        return {};
    }
    // A new text line is needed.
    if (m_pageEndPending) {
        m_pageEndPending = false;
        m_count = 0;
        if (!m_pending)
            m_pending = take();
        return {true, m_pending.has_value()};
    }
    std::optional<QString> raw = take();
    if (!raw)
        return {true, false};
    ++m_count;
    if (m_settings.LinesPerPage > 0 && m_count == m_settings.LinesPerPage + 1) {
        // This line opens the next page, as its first line.
        m_pending = std::move(raw);
        m_count = 0;
        return {true, true};
    }
    QString text = expandTextLine(*raw, m_settings.TabStop);
    if (const qsizetype ff = text.indexOf(QLatin1Char('\f')); ff >= 0) {
        // The page ends after this line; what follows the form feed opens the next page
        // rather than being lost.
        QString rest = text.mid(ff + 1);
        text.truncate(ff);
        m_pageEndPending = true;
        if (!rest.isEmpty())
            m_pending = std::move(rest);
    }
    draw(text);
    m_row = 0;
    return nextLine(line);
}

void TextInput::draw(const QString &text)
{
    std::fill(m_rows.begin(), m_rows.end(), 0);
    m_strip->draw(text);
    if (m_strip->blank())
        return;
    constexpr int kLineBytes = kStandardWidth / 8;
    const auto &table = doubling().v;
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t *src = m_strip->row(y);
        std::uint8_t *out = m_rows.data() + std::size_t(y) * kLineBytes;
        for (int b = 0; b < m_strip->rowBytes(); ++b) {
            if (!src[b])
                continue;
            const std::uint16_t d = table[src[b]];
            out[2 * b] = std::uint8_t(d >> 8);
            if (2 * b + 1 < kLineBytes)
                out[2 * b + 1] = std::uint8_t(d & 0xFF);
        }
    }
}

// ---- the converter's document input ---------------------------------------------------

void FaxConverter::SetDocumentFile(const QString &path)
{
    m_documentFile = path;
    const QFileInfo info(path);
    const QString dir = info.path();
    const QString name = info.completeBaseName() + QStringLiteral(".APF");
    OutFileName = dir == QLatin1String(".") && !path.startsWith(QLatin1String("./"))
                      ? name
                      : dir + QLatin1Char('/') + name;
}

void FaxConverter::ConvertDocument()
{
    if (InputDocumentType != idTextEx)
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("no input document type to convert"));
    if (m_documentFile.isEmpty())
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("no document file to convert"));
    TextInput input(m_documentFile, EnhFont);
    convert(input, OutFileName);
}

} // namespace tollvane::fax
