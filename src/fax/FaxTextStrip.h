#pragma once

#include <QChar>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One text line drawn in a font into a one-bit strip: as high as the font's cell, its
// pixels packed eight to a byte (first pixel in the most significant bit, 1 = black).
//
// Qt's text drawing shapes, itemizes and blits every line anew, which costs far more than
// the letters themselves. Most lines of a letter are made of a few dozen characters that
// need no shaping, so each character is drawn by Qt once, alone, and kept as a one-bit
// mask with its advance; a line of such characters is then the masks put side by side at
// the pen positions Qt's advances give. Fallback faces, CJK and missing glyphs still come
// from Qt's font machinery, since the masks are Qt's own drawing. Lines that a mask per
// character cannot draw faithfully (combining marks, right-to-left text, scripts that
// need shaping, characters outside the BMP, controls) are drawn by Qt whole.
//
// Windows draws text without kerning unless asked, and this program never asks: kerning
// is off for both ways of drawing, so a line comes out the same whichever way it is drawn.
namespace tollvane::fax {

// The pixel density of the screen text is laid out and drawn for (96 dpi): fonts sized
// in points come out at the same pixel sizes on every machine, and the layout that
// breaks the lines and the strip that draws them measure alike.
constexpr int kTextDotsPerMeter = 3780;

class TextStrip {
public:
    // A strip `width` pixels wide of which the first `visibleWidth` are kept (the rest is
    // never shown, so the packed rows hold only those).
    TextStrip(const QFont &font, int width, int visibleWidth);
    ~TextStrip();
    TextStrip(const TextStrip &) = delete;
    TextStrip &operator=(const TextStrip &) = delete;

    int height() const { return m_height; }
    int ascent() const { return m_ascent; }
    int rowBytes() const { return m_rowBytes; }
    // The kept pixels of row y, rowBytes() bytes.
    const std::uint8_t *row(int y) const;
    // Whether no pixel of the last line drawn is black.
    bool blank() const { return m_blank; }

    // Draws `text` from the left edge on a white strip, by masks where it can.
    void draw(const QString &text);
    // The two ways apart: Qt's text drawing of the whole line; the masks, which refuse
    // (return false, strip unchanged) a line they cannot draw faithfully.
    void drawWhole(const QString &text);
    bool drawByMasks(const QString &text);

private:
    // A character as Qt draws it in a run of a script: its advance in 64ths of a pixel, as
    // Qt counts, and its black pixels from the whole pixel its pen falls in (Qt draws
    // one-bit glyphs there, whatever the fraction).
    struct Glyph {
        int advance = 0;
        int left = 0;  // first column, from the pen's pixel (may be negative)
        int top = 0;   // first row with a black pixel
        int rows = 0;  // rows from `top` on
        int width = 0; // columns from `left` on
        int bytes = 0; // bytes of each row
        std::vector<std::uint8_t> bits;
        bool usable = false; // false: the character is drawn only in whole lines
    };

    const Glyph &glyph(QChar c, int script, QChar anchor);
    Glyph makeGlyph(QChar c, int script, QChar anchor);
    void put(const Glyph &g, int x);
    void clear();

    QFont m_font;
    int m_width;
    int m_visible;
    int m_rowBytes;
    int m_height = 1;
    int m_ascent = 0;
    bool m_blank = true;
    std::vector<std::uint8_t> m_bits;
    QImage m_image;                                    // the strip for lines drawn whole, 8 bits per pixel
    std::unique_ptr<QPainter> m_painter;               // on m_image
    std::unordered_map<std::uint32_t, Glyph> m_glyphs; // by character and the script of its run
    QImage m_sample;                                   // where glyphs are drawn alone
    std::vector<int> m_scripts;                        // per character of the line being drawn
    std::vector<QChar> m_anchors;
    std::vector<const Glyph *> m_line;
};

} // namespace tollvane::fax
