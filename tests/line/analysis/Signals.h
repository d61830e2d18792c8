#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// Synthesized line audio for the analysis tests, 8000 samples per second.
namespace tollvane::line::test {

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::function<int(long n)>; // sample at index n, before clipping

inline std::vector<std::int16_t> render(int seconds, const Signal &signal)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds) * kRate);
    for (std::size_t n = 0; n < out.size(); ++n) {
        int v = signal(static_cast<long>(n));
        out[n] = static_cast<std::int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
    return out;
}

inline Signal digitalSilence()
{
    return [](long) { return 0; };
}

// A sine of `hz` at `amplitude` while the cadence is on: on `on` s, off `off` s, first
// burst starting at `start` s (nothing before it).
inline Signal cadence(double hz, double amplitude, double on, double off, double start)
{
    return [=](long n) {
        const double t = static_cast<double>(n) / kRate;
        if (t < start)
            return 0;
        const double phase = std::fmod(t - start, on + off);
        if (phase >= on)
            return 0;
        return static_cast<int>(std::lrint(amplitude * std::sin(2 * kPi * hz * n / kRate)));
    };
}

// Uniform white noise in [-amplitude, amplitude], the same for the same seed.
inline Signal noise(int amplitude, unsigned seed)
{
    auto samples = std::make_shared<std::vector<int>>();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-amplitude, amplitude);
    samples->resize(static_cast<std::size_t>(120) * kRate);
    for (int &s : *samples)
        s = dist(rng);
    return [samples](long n) { return (*samples)[static_cast<std::size_t>(n) % samples->size()]; };
}

// Speech-like: syllables of a quarter second with short pauses, each three formants
// (700, 1200, 2300 Hz, the first gliding) buzzing at a 120 Hz pitch, over breath noise.
inline Signal speechLike(unsigned seed)
{
    auto breath = noise(1500, seed);
    return [breath](long n) {
        const double t = static_cast<double>(n) / kRate;
        const double syllable = std::fmod(t, 0.31);
        if (syllable > 0.25)
            return breath(n) / 5;
        const double envelope = std::sin(kPi * syllable / 0.25);
        const double buzz = 0.6 + 0.4 * std::sin(2 * kPi * 120 * t);
        const double v = 6000 * std::sin(2 * kPi * 700 * t + 3 * std::sin(2 * kPi * 5 * t)) +
                         4000 * std::sin(2 * kPi * 1200 * t) + 2500 * std::sin(2 * kPi * 2300 * t);
        return static_cast<int>(envelope * buzz * v) + breath(n);
    };
}

// Two signals one after the other: `first` until `seconds`, `second` from then on.
inline Signal then(Signal first, double seconds, Signal second)
{
    return [=](long n) { return static_cast<double>(n) / kRate < seconds ? first(n) : second(n); };
}

} // namespace tollvane::line::test
