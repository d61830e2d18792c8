#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The signal sources and detectors of the simulated exchange: network tones, touch-tone
// generation and detection, and line noise. spandsp does the work, in module "simdsp"
// (its libraries would otherwise load with the program), loaded when the first of these
// objects is made. Making one raises module::ModuleError when the module cannot load.
namespace tollvane::line::sim {

struct SimDspModule;

// The module, loaded now if it is not yet; raises module::ModuleError when it cannot be.
const SimDspModule &simDsp();

// Call-progress tones of the Chinese network, all 450 Hz at -10 dBm0.
enum class NetworkTone { None, Dial, Ringback, Busy };

class ToneSource {
public:
    // A network tone, starting at the beginning of its cadence (tone on).
    explicit ToneSource(NetworkTone tone);
    // A steady tone of `hz` at `dbm0`.
    ToneSource(int hz, int dbm0);
    ~ToneSource();
    ToneSource(const ToneSource &) = delete;
    ToneSource &operator=(const ToneSource &) = delete;

    // Adds the next `count` samples into `samples` (saturating).
    void mixInto(std::int16_t *samples, int count);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class DtmfSender {
public:
    // Digits of 100 ms with 100 ms gaps at about -10 dBm0.
    DtmfSender();
    ~DtmfSender();
    DtmfSender(const DtmfSender &) = delete;
    DtmfSender &operator=(const DtmfSender &) = delete;

    void queue(const std::string &digits);
    // Writes `count` samples (silence once the digits are out). Returns false once
    // nothing is left to send.
    bool generate(std::int16_t *samples, int count);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class DtmfDetector {
public:
    DtmfDetector();
    ~DtmfDetector();
    DtmfDetector(const DtmfDetector &) = delete;
    DtmfDetector &operator=(const DtmfDetector &) = delete;

    // Feeds audio; returns the digits recognised in it (usually none).
    std::string feed(const std::int16_t *samples, int count);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class NoiseSource {
public:
    // White noise at `dbm0` (for example -50).
    NoiseSource(double dbm0, int seed);
    ~NoiseSource();
    NoiseSource(const NoiseSource &) = delete;
    NoiseSource &operator=(const NoiseSource &) = delete;

    void mixInto(std::int16_t *samples, int count);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Adds `add` into `into` with saturation.
void mixSaturated(std::int16_t *into, const std::int16_t *add, int count);

// Level of a block in dBm0 (a full-scale sine is +3.14 dBm0); -99 for silence.
double levelDbm0(const std::int16_t *samples, int count);

} // namespace tollvane::line::sim
