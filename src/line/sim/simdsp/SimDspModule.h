#pragma once

#include <cstdint>

// The interface of module "simdsp": spandsp's tone, touch-tone and noise generators and
// its touch-tone detector, for the simulated exchange. Plain C types only, so neither
// side needs spandsp's header. Every object is made and freed by the module.
namespace tollvane::line::sim {

struct SimDspTone;
struct SimDspDtmfTx;
struct SimDspDtmfRx;
struct SimDspNoise;

constexpr int kSimDspModuleVersion = 1;

struct SimDspModule {
    int version; // kSimDspModuleVersion of the build that made the module

    // A tone of `hz` at `dbm0`, `onMs` on and `offMs` off (0: steady), repeated.
    SimDspTone *(*toneCreate)(int hz, int dbm0, int onMs, int offMs);
    // Writes up to `count` samples; returns how many (fewer at a cadence boundary).
    int (*toneGenerate)(SimDspTone *tone, std::int16_t *samples, int count);
    void (*toneFree)(SimDspTone *tone);

    // Digits of `onMs` with `offMs` gaps at `dbm0`.
    SimDspDtmfTx *(*dtmfTxCreate)(int dbm0, int onMs, int offMs);
    // Queues as many of `digits` as fit now; returns how many (0 or less: none).
    int (*dtmfTxPut)(SimDspDtmfTx *tx, const char *digits, int count);
    // Writes up to `count` samples of the queued digits; returns how many.
    int (*dtmfTxGenerate)(SimDspDtmfTx *tx, std::int16_t *samples, int count);
    void (*dtmfTxFree)(SimDspDtmfTx *tx);

    // `found` is called from inside dtmfRxFeed with the digits recognised.
    SimDspDtmfRx *(*dtmfRxCreate)(void (*found)(void *user, const char *digits, int count), void *user);
    void (*dtmfRxFeed)(SimDspDtmfRx *rx, const std::int16_t *samples, int count);
    void (*dtmfRxFree)(SimDspDtmfRx *rx);

    // White noise at `dbm0`.
    SimDspNoise *(*noiseCreate)(double dbm0, int seed);
    // Writes `count` samples of noise.
    void (*noiseGenerate)(SimDspNoise *noise, std::int16_t *samples, int count);
    void (*noiseFree)(SimDspNoise *noise);
};

} // namespace tollvane::line::sim
