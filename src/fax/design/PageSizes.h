#pragma once

#include <array>

// The paper sizes a design can have, by PageSizeIndex.
namespace tollvane::fax::design {

struct PaperSize {
    const char *name; // padded with spaces to 23 characters
    double widthInches;
    double heightInches;
};

inline constexpr std::array<PaperSize, 4> kPaperSizes{{
    {"Letter (8.5 x 11.0 in) ", 8.5, 11.0},
    {"Legal (8.5 x 14.0 in)  ", 8.5, 14.0},
    {"A4-ISO (210 x 297 mm)  ", 8.2677, 11.69289},
    {"B4-Japan (257 x 364 mm)", 10.11809, 14.33068},
}};

// Millimetres as the designer shows them.
inline double toMillimetres(double inches)
{
    return inches / 39.37 * 1000;
}

} // namespace tollvane::fax::design
