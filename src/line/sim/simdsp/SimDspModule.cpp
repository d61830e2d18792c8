#include "line/sim/simdsp/SimDspModule.h"

#include "platform/Module.h"

extern "C" {
#include <spandsp.h>
}

// Module "simdsp": the only place the simulated exchange meets spandsp.
namespace tollvane::line::sim {

struct SimDspTone {
    tone_gen_descriptor_t *descriptor = nullptr;
    tone_gen_state_t *generator = nullptr;
};

struct SimDspDtmfTx {
    dtmf_tx_state_t *tx = nullptr;
};

struct SimDspDtmfRx {
    dtmf_rx_state_t *rx = nullptr;
    void (*found)(void *user, const char *digits, int count) = nullptr;
    void *user = nullptr;
};

struct SimDspNoise {
    noise_state_t *noise = nullptr;
};

namespace {

SimDspTone *toneCreate(int hz, int dbm0, int onMs, int offMs)
{
    auto *tone = new SimDspTone;
    // Both halves of the cadence are the same on/off pair; repeat forever.
    tone->descriptor = tone_gen_descriptor_init(nullptr, hz, dbm0, 0, 0, onMs, offMs, onMs, offMs, 1);
    tone->generator = tone_gen_init(nullptr, tone->descriptor);
    return tone;
}

int toneGenerate(SimDspTone *tone, std::int16_t *samples, int count)
{
    return tone_gen(tone->generator, samples, count);
}

void toneFree(SimDspTone *tone)
{
    if (tone->generator)
        tone_gen_free(tone->generator);
    if (tone->descriptor)
        tone_gen_descriptor_free(tone->descriptor);
    delete tone;
}

SimDspDtmfTx *dtmfTxCreate(int dbm0, int onMs, int offMs)
{
    auto *tx = new SimDspDtmfTx;
    tx->tx = dtmf_tx_init(nullptr);
    dtmf_tx_set_level(tx->tx, dbm0, 0);
    dtmf_tx_set_timing(tx->tx, onMs, offMs);
    return tx;
}

int dtmfTxPut(SimDspDtmfTx *tx, const char *digits, int count)
{
    return dtmf_tx_put(tx->tx, digits, count);
}

int dtmfTxGenerate(SimDspDtmfTx *tx, std::int16_t *samples, int count)
{
    return dtmf_tx(tx->tx, samples, count);
}

void dtmfTxFree(SimDspDtmfTx *tx)
{
    dtmf_tx_free(tx->tx);
    delete tx;
}

SimDspDtmfRx *dtmfRxCreate(void (*found)(void *user, const char *digits, int count), void *user)
{
    auto *rx = new SimDspDtmfRx;
    rx->found = found;
    rx->user = user;
    rx->rx = dtmf_rx_init(
        nullptr,
        [](void *self, const char *digits, int count) {
            auto *r = static_cast<SimDspDtmfRx *>(self);
            r->found(r->user, digits, count);
        },
        rx);
    return rx;
}

void dtmfRxFeed(SimDspDtmfRx *rx, const std::int16_t *samples, int count)
{
    dtmf_rx(rx->rx, samples, count);
}

void dtmfRxFree(SimDspDtmfRx *rx)
{
    dtmf_rx_free(rx->rx);
    delete rx;
}

SimDspNoise *noiseCreate(double dbm0, int seed)
{
    auto *n = new SimDspNoise;
    n->noise = noise_init_dbm0(nullptr, seed, float(dbm0), NOISE_CLASS_AWGN, 0);
    return n;
}

void noiseGenerate(SimDspNoise *n, std::int16_t *samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = noise(n->noise);
}

void noiseFree(SimDspNoise *n)
{
    noise_free(n->noise);
    delete n;
}

const SimDspModule kSimDsp{
    .version = kSimDspModuleVersion,
    .toneCreate = toneCreate,
    .toneGenerate = toneGenerate,
    .toneFree = toneFree,
    .dtmfTxCreate = dtmfTxCreate,
    .dtmfTxPut = dtmfTxPut,
    .dtmfTxGenerate = dtmfTxGenerate,
    .dtmfTxFree = dtmfTxFree,
    .dtmfRxCreate = dtmfRxCreate,
    .dtmfRxFeed = dtmfRxFeed,
    .dtmfRxFree = dtmfRxFree,
    .noiseCreate = noiseCreate,
    .noiseGenerate = noiseGenerate,
    .noiseFree = noiseFree,
};

} // namespace

} // namespace tollvane::line::sim

TOLLVANE_MODULE_ENTRY(simdsp, tollvane::line::sim::kSimDsp)
