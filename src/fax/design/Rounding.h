#pragma once

#include <cmath>

namespace tollvane::fax::design {

// Whole pixels from a computed position: to the nearest, halves to the even neighbour
// (the rounding the designer's sizes and the snapping examples are made with). Callers
// keep the value inside the int range.
inline int roundEven(double x)
{
    return int(std::nearbyint(x)); // the default rounding mode is to nearest, ties to even
}

} // namespace tollvane::fax::design
