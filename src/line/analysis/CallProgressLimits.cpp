#include "line/analysis/CallProgressLimits.h"

#include <cmath>

namespace tollvane::line {

long long roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    auto n = static_cast<long long>(lower);
    if (fraction > 0.5)
        return n + 1;
    if (fraction < 0.5)
        return n;
    return (n % 2 == 0) ? n : n + 1;
}

CallProgressLimits CallProgressLimits::forFormat(int bitsPerSample, int samplesPerSecond)
{
    CallProgressLimits l;
    l.fullScale = static_cast<int>(roundHalfEven(std::pow(2.0, bitsPerSample - 1)));
    l.flatLimit = static_cast<int>(roundHalfEven(l.fullScale * 0.017));
    l.jumpLimit = static_cast<int>(roundHalfEven(l.fullScale * 0.1));
    l.loudLimit = static_cast<int>(roundHalfEven(l.fullScale * 0.5));
    l.toneScale = samplesPerSecond / 21.0;
    l.toneMin = static_cast<int>(roundHalfEven(l.toneScale * 0.1));
    l.ringbackMin = static_cast<int>(roundHalfEven(l.toneScale * 0.7));
    l.toneQuiet = static_cast<int>(roundHalfEven(l.toneScale * 0.05));
    l.busyMin = static_cast<int>(roundHalfEven(l.toneScale * 0.3));
    l.toneAnswerCut = static_cast<int>(roundHalfEven(l.toneScale * 0.07));
    l.jumpAnswer = static_cast<int>(roundHalfEven(l.toneScale * 0.25));
    return l;
}

} // namespace tollvane::line
