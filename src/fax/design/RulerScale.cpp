#include "fax/design/RulerScale.h"

#include "fax/design/PageSizes.h"
#include "fax/design/Rounding.h"

#include <cmath>

namespace tollvane::fax::design {

std::vector<RulerTick> rulerTicks(const RulerGeometry &r)
{
    std::vector<RulerTick> ticks;
    if (r.lengthInches <= 0 || r.lengthPixels <= 0 || !std::isfinite(r.lengthInches))
        return ticks;
    // Inches: tenths, a "+" at the half, the number at the whole inch. Millimetres:
    // quarter centimetres, a "+" at the half, the number at the whole centimetre.
    const double units = r.metric ? toMillimetres(r.lengthInches) / 10 : r.lengthInches;
    const int perUnit = r.metric ? 4 : 10;
    const double pixelsPerTick = r.lengthPixels / units / perUnit;
    const int n = int(std::trunc(units * perUnit));
    for (int i = 1; i <= n; ++i) {
        const int x = roundEven(i * pixelsPerTick) - r.offset;
        if (x <= 0)
            continue;
        RulerTick::Kind kind = RulerTick::Dot;
        if (i % perUnit == 0)
            kind = RulerTick::Number;
        else if (i % (perUnit / 2) == 0)
            kind = RulerTick::Plus;
        ticks.push_back({kind, x, i / perUnit});
    }
    return ticks;
}

} // namespace tollvane::fax::design
