#include "fax/design/FontRecord.h"

#include "fax/PageFont.h"
#include "platform/Gbk.h"

#include <QtMath>

#include <cstdlib>

namespace tollvane::fax::design {
namespace {
// The designer's fonts are measured as on the screen they were made for.
constexpr int kScreenPixelsPerInch = 96;
} // namespace

FontRecord FontRecord::defaultTextFont()
{
    FontRecord f;
    f.Name = gbk::encode(QStringLiteral("宋体"));
    return f;
}

FontRecord FontRecord::fromFont(const QFont &font, QColor colour)
{
    FontRecord f = defaultTextFont();
    f.Name = gbk::encodeCut(font.family(), 255);
    if (font.pixelSize() > 0) {
        f.Height = -font.pixelSize();
        f.Size = qRound(font.pixelSize() * 72.0 / kScreenPixelsPerInch);
    } else {
        f.Size = qRound(font.pointSizeF());
        f.Height = -qRound(font.pointSizeF() * kScreenPixelsPerInch / 72.0);
    }
    f.Pitch = font.fixedPitch() ? 2 : 0;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Underline = font.underline();
    f.StrikeOut = font.strikeOut();
    f.Color =
        std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 | std::uint32_t(colour.blue()) << 16;
    return f;
}

QFont FontRecord::toFont() const
{
    QFont font(gbk::decode(Name));
    int pixels = std::abs(Height);
    if (pixels == 0) // the height left to the size
        pixels = qRound(Size * kScreenPixelsPerInch / 72.0);
    font.setPixelSize(qBound(1, pixels, 1000));
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    if (Pitch == 2)
        font.setFixedPitch(true);
    return pageFont(font);
}

QColor FontRecord::colour() const
{
    if (Color & 0xFF000000u) {
        // System colours: what matters on a white fax page is text drawn dark; the light
        // ones (window, highlight text, button face ...) stay light.
        switch (Color & 0xFF) {
        case 5:  // window
        case 14: // highlight text
        case 20: // 3-D highlight
            return Qt::white;
        case 15: // button face
        case 22: // 3-D light
            return QColor(0xC0, 0xC0, 0xC0);
        default:
            return Qt::black;
        }
    }
    return QColor(int(Color & 0xFF), int(Color >> 8 & 0xFF), int(Color >> 16 & 0xFF));
}

} // namespace tollvane::fax::design
