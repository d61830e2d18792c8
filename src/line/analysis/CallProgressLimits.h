#pragma once

// The thresholds of the call-progress analysis, derived from the recording format so
// that they scale with the sample size and rate. Every limit is rounded to the nearest
// integer with ties to even, as the detector has always done.
namespace tollvane::line {

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4), independent of the FPU mode.
long long roundHalfEven(double value);

struct CallProgressLimits {
    int fullScale = 0;     // magnitude of the most negative sample
    int flatLimit = 0;     // neighbours closer than this make a flat (silent) sample
    int jumpLimit = 0;     // neighbours further apart than this make a jump
    int loudLimit = 0;     // samples above this are loud
    double toneScale = 0;  // samples per second / 21: the peak-count scale
    int toneMin = 0;       // more peaks than this in a second is a tone
    int ringbackMin = 0;   // peaks of a one-second ringback burst
    int toneQuiet = 0;     // at most this many peaks: no tone
    int busyMin = 0;       // peaks of a busy-tone second
    int toneAnswerCut = 0; // more peaks than this: tone, not speech
    int jumpAnswer = 0;    // more jumps than this: someone speaks

    static CallProgressLimits forFormat(int bitsPerSample, int samplesPerSecond);
};

} // namespace tollvane::line
