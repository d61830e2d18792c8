#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>

#include <cstdint>

// A text field's font as the project file stores it: the Windows font description of the
// designer's text boxes. The name stays in the bytes it was read in (GBK), so a design is
// written back under the name it came with, whichever installed face stands in for it.
namespace tollvane::fax::design {

inline constexpr std::uint8_t kGb2312CharSet = 134;
inline constexpr std::uint32_t kWindowTextColour = 0x80000008; // the system colour of window text

struct FontRecord {
    std::uint8_t CharSet = kGb2312CharSet;
    std::uint32_t Color = kWindowTextColour; // 0x00BBGGRR, or a system colour 0x800000nn
    std::int32_t Height = -15;               // pixels; negative: the character height
    QByteArray Name;                         // GBK, at most 255 bytes
    std::uint8_t Pitch = 0;                  // 0 default, 1 variable, 2 fixed
    std::int32_t Size = 11;                  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const FontRecord &) const = default;

    // 宋体 11 pt, the text boxes' font.
    static FontRecord defaultTextFont();
    // The record of a font chosen in the font dialog (sizes at the screen's 96 pixels per inch).
    static FontRecord fromFont(const QFont &font, QColor colour);

    // The face to draw with. Its pixel size is the record's height, so the same design
    // draws the same on any screen and onto the generation image.
    QFont toFont() const;
    QColor colour() const;
};

} // namespace tollvane::fax::design
