#pragma once

#include <QString>

#include <vector>

// What a ruler draws along its length: pixels for the small ticks, "+" for the middle
// ones and the numbers of whole inches or centimetres. Positions are along the ruler,
// already less the scroll offset; the ruler widget turns them for the vertical ruler.
namespace tollvane::fax::design {

struct RulerTick {
    enum Kind { Dot, Plus, Number };
    Kind kind;
    int position; // x of the tick along the ruler
    int number;   // for Number
};

struct RulerGeometry {
    bool metric = false;
    int lengthPixels = 600;
    double lengthInches = 8.5;
    int offset = 0;
};

// The ticks a ruler draws (only those with a position above 0).
std::vector<RulerTick> rulerTicks(const RulerGeometry &ruler);

} // namespace tollvane::fax::design
