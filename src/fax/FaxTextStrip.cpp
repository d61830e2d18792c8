#include "fax/FaxTextStrip.h"

#include "fax/PageFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tollvane::fax {

namespace {
// Bytes past the kept ones in every packed row, so a mask ending at the edge can be OR-ed
// a byte at a time without a bounds test.
constexpr int kSpareBytes = 2;
// Glyphs kept at most; a document of more distinct characters starts over.
constexpr std::size_t kMaxGlyphs = 16384;

QImage stripImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.setDotsPerMeterX(kTextDotsPerMeter);
    image.setDotsPerMeterY(kTextDotsPerMeter);
    return image;
}

void setUp(QPainter &painter, const QFont &font)
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setFont(font);
    painter.setPen(Qt::black);
}

// Characters a mask of their own draws as Qt draws them inside a line: no mark that
// joins the character before it, no control or format character that steers shaping or
// direction, only left-to-right or neutral characters, and only scripts whose letters
// stand alone.
bool standsAlone(QChar c)
{
    if (c.isSurrogate())
        return false;
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
    case QChar::DirS:
        break;
    default:
        return false;
    }
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}
} // namespace

TextStrip::TextStrip(const QFont &font, int width, int visibleWidth)
    : m_font(pageFont(font)), m_width(std::max(1, width)),
      m_visible(std::clamp(visibleWidth, 0, m_width + 7)), m_rowBytes((m_visible + 7) / 8)
{
    // A one-bit picture has no shades: letters are drawn without smoothing, as on paper.
    // Without kerning and ligatures, as the platform this comes from draws text.
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_font.setKerning(false);
    m_image = stripImage(m_width, 1);
    // The height of "Wy" as the platform measures text: the font's full cell height.
    m_height = std::max(1, QFontMetrics(m_font, &m_image).height());
    m_image = stripImage(m_width, m_height);
    m_ascent = QFontMetrics(m_font, &m_image).ascent();
    m_bits.assign(std::size_t(m_height) * std::size_t(m_rowBytes + kSpareBytes), 0);
    // One painter for the whole document: the image is cleared and drawn for every line.
    m_painter = std::make_unique<QPainter>(&m_image);
    setUp(*m_painter, m_font);
}

TextStrip::~TextStrip() = default;

const std::uint8_t *TextStrip::row(int y) const
{
    return m_bits.data() + std::size_t(y) * std::size_t(m_rowBytes + kSpareBytes);
}

void TextStrip::clear()
{
    std::fill(m_bits.begin(), m_bits.end(), 0);
    m_blank = true;
}

void TextStrip::draw(const QString &text)
{
    clear();
    if (text.trimmed().isEmpty())
        return;
    if (!drawByMasks(text))
        drawWhole(text);
}

void TextStrip::drawWhole(const QString &text)
{
    clear();
    m_painter->fillRect(m_image.rect(), Qt::white);
    m_painter->drawText(QPointF(0, m_ascent), text);
    const int limit = std::min(m_visible, m_width);
    const int whole = limit / 8; // bytes whose 8 pixels all lie in the image
    const int stride = m_rowBytes + kSpareBytes;
    for (int y = 0; y < m_height; ++y) {
        const uchar *src = m_image.constScanLine(y);
        std::uint8_t *out = m_bits.data() + std::size_t(y) * std::size_t(stride);
        for (int b = 0; b < m_rowBytes; ++b) {
            const uchar *px = src + 8 * b;
            unsigned mono = 0;
            if (b < whole) {
                // Most of a strip is paper: eight white pixels at once.
                std::uint64_t eight;
                std::memcpy(&eight, px, sizeof eight);
                if (eight == ~std::uint64_t(0))
                    continue;
                for (int i = 0; i < 8; ++i)
                    mono = (mono << 1) | unsigned(px[i] < 0x80);
            } else {
                for (int i = 0; i < 8; ++i)
                    mono = (mono << 1) | unsigned(8 * b + i < limit && px[i] < 0x80);
            }
            out[b] = std::uint8_t(mono);
            if (mono)
                m_blank = false;
        }
    }
}

bool TextStrip::drawByMasks(const QString &text)
{
    // The painter follows the text's own direction, which for these characters is left
    // to right; a painter set to right to left would order them the other way.
    if (m_painter->layoutDirection() == Qt::RightToLeft)
        return false;
    if (m_glyphs.size() > kMaxGlyphs)
        m_glyphs.clear();
    // Qt draws each run of one script in that script's choice of faces: a character
    // common to all scripts (digits, punctuation, spaces) belongs to the run it stands
    // in, that of the last character before it with a script of its own, or at the start
    // of the line the first one after it. Its fallback face can differ between runs, so
    // its glyph is kept for each.
    const qsizetype n = text.size();
    m_scripts.resize(std::size_t(n));
    m_anchors.resize(std::size_t(n));
    int script = QChar::Script_Common;
    QChar anchor;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!standsAlone(c))
            return false;
        if (const int own = c.script(); own != QChar::Script_Common && own != script) {
            if (script == QChar::Script_Common) {
                for (qsizetype j = 0; j < i; ++j) {
                    m_scripts[std::size_t(j)] = own;
                    m_anchors[std::size_t(j)] = c;
                }
            }
            script = own;
            anchor = c;
        }
        m_scripts[std::size_t(i)] = script;
        m_anchors[std::size_t(i)] = anchor;
    }
    m_line.resize(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Glyph &g = glyph(text[i], m_scripts[std::size_t(i)], m_anchors[std::size_t(i)]);
        if (!g.usable)
            return false;
        m_line[std::size_t(i)] = &g;
    }
    clear();
    int pen = 0; // in 64ths of a pixel
    for (const Glyph *g : m_line) {
        put(*g, (pen >> 6) + g->left);
        pen += g->advance;
    }
    return true;
}

const TextStrip::Glyph &TextStrip::glyph(QChar c, int script, QChar anchor)
{
    const std::uint32_t key = (std::uint32_t(c.unicode()) << 8) | std::uint32_t(script & 0xFF);
    auto it = m_glyphs.find(key);
    if (it == m_glyphs.end())
        it = m_glyphs.emplace(key, makeGlyph(c, script, anchor)).first;
    return it->second;
}

TextStrip::Glyph TextStrip::makeGlyph(QChar c, int script, QChar anchor)
{
    Glyph g;
    const QFontMetricsF metrics(m_font, &m_image);
    // A common character is drawn in its run's script: after the character that set the
    // run, so far to the right of it that their pixels cannot touch.
    QString before;
    if (c.script() == QChar::Script_Common && script != QChar::Script_Common && !anchor.isNull()) {
        const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
        if (space <= 0)
            return g;
        before = QString(anchor) + QString(int(std::ceil(4 * m_height / space)) + 1, QLatin1Char(' '));
    }
    const qreal beforeAdvance = before.isEmpty() ? 0 : metrics.horizontalAdvance(before);
    const qreal afterAdvance = metrics.horizontalAdvance(before + c);
    const long prefix = std::lround(beforeAdvance * 64);
    const long advance = std::lround(afterAdvance * 64) - prefix;
    // Qt counts advances in 64ths; anything else is not a layout these glyphs can follow.
    if (std::abs(beforeAdvance * 64 - qreal(prefix)) > 1e-3 ||
        std::abs(afterAdvance * 64 - qreal(prefix + advance)) > 1e-3 || advance < 0 ||
        advance > 64 * (8 * m_height + 64))
        return g;
    g.advance = int(advance);

    // The character's pen at the whole pixel `pad`; what is drawn before it lies left of
    // the middle of the spaces between them.
    const int pad = int((prefix + 63) / 64) + 2 * m_height + 8;
    const int width = pad + int((advance + 63) / 64) + 2 * m_height + 8;
    const int first = before.isEmpty() ? 0 : pad - int(prefix / 64) / 2;
    if (m_sample.width() < width)
        m_sample = stripImage(width, m_height);
    m_sample.fill(Qt::white);
    {
        QPainter p(&m_sample);
        setUp(p, m_font);
        p.drawText(QPointF(pad - qreal(prefix) / 64, m_ascent), before + c);
    }
    int minX = width, maxX = -1, top = m_height, bottom = -1;
    for (int y = 0; y < m_height; ++y) {
        const uchar *px = m_sample.constScanLine(y);
        for (int x = first; x < width; ++x) {
            if (px[x] < 0x80) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Ink at either end of the sample may have been cut off there.
    if (maxX >= 0 && (minX <= first || maxX >= width - 1))
        return g;
    if (maxX >= 0) {
        g.left = minX - pad;
        g.top = top;
        g.rows = bottom - top + 1;
        g.width = maxX - minX + 1;
        g.bytes = (g.width + 7) / 8;
        g.bits.assign(std::size_t(g.rows) * std::size_t(g.bytes), 0);
        for (int y = 0; y < g.rows; ++y) {
            const uchar *px = m_sample.constScanLine(top + y);
            std::uint8_t *out = g.bits.data() + std::size_t(y) * std::size_t(g.bytes);
            for (int x = minX; x <= maxX; ++x)
                if (px[x] < 0x80)
                    out[(x - minX) / 8] |= std::uint8_t(0x80u >> ((x - minX) % 8));
        }
    }
    g.usable = true;
    return g;
}

void TextStrip::put(const Glyph &m, int x0)
{
    const int limit = std::min(m_visible, m_width);
    if (m.rows == 0 || x0 >= limit || x0 + m.width <= 0)
        return;
    const std::size_t stride = std::size_t(m_rowBytes + kSpareBytes);
    if (x0 >= 0 && x0 + m.width <= limit) {
        m_blank = false;
        // Whole bytes of the mask, shifted into place; its unused low bits are white.
        const int byte = x0 >> 3;
        const int shift = x0 & 7;
        for (int y = 0; y < m.rows; ++y) {
            const std::uint8_t *src = m.bits.data() + std::size_t(y) * std::size_t(m.bytes);
            std::uint8_t *dst = m_bits.data() + std::size_t(m.top + y) * stride + std::size_t(byte);
            for (int k = 0; k < m.bytes; ++k) {
                dst[k] |= std::uint8_t(src[k] >> shift);
                if (shift)
                    dst[k + 1] |= std::uint8_t(src[k] << (8 - shift));
            }
        }
        return;
    }
    // Partly off the strip: pixel by pixel, keeping what lies on it.
    for (int y = 0; y < m.rows; ++y) {
        const std::uint8_t *src = m.bits.data() + std::size_t(y) * std::size_t(m.bytes);
        std::uint8_t *dst = m_bits.data() + std::size_t(m.top + y) * stride;
        for (int i = 0; i < m.width; ++i) {
            const int x = x0 + i;
            if (x < 0 || x >= limit || !(src[i / 8] & (0x80u >> (i % 8))))
                continue;
            dst[x / 8] |= std::uint8_t(0x80u >> (x % 8));
            m_blank = false;
        }
    }
}

} // namespace tollvane::fax
