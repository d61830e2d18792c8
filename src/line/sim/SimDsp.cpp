#include "line/sim/SimDsp.h"

#include "line/sim/simdsp/SimDspModule.h"
#include "platform/Module.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace tollvane::line::sim {

namespace {

constexpr int kToneHz = 450;
constexpr int kToneLevel = -10; // dBm0

std::int16_t saturate(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

} // namespace

const SimDspModule &simDsp()
{
    // The exchange thread makes tones every few frames: after the first load, no lock.
    static std::atomic<const SimDspModule *> cached{nullptr};
    if (const SimDspModule *dsp = cached.load(std::memory_order_acquire))
        return *dsp;
    const auto &dsp = module::load<SimDspModule>("simdsp", kSimDspModuleVersion);
    cached.store(&dsp, std::memory_order_release);
    return dsp;
}

void mixSaturated(std::int16_t *into, const std::int16_t *add, int count)
{
    for (int i = 0; i < count; ++i)
        into[i] = saturate(int(into[i]) + int(add[i]));
}

double levelDbm0(const std::int16_t *samples, int count)
{
    if (count <= 0)
        return -99.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    const double rms = std::sqrt(sum / count);
    if (rms < 1.0)
        return -99.0;
    // 0 dBm0 in 16-bit linear is an RMS of about 32768 / sqrt(2) / 10^(3.14/20).
    constexpr double kZeroDbm0Rms = 16042.0;
    return 20.0 * std::log10(rms / kZeroDbm0Rms);
}

struct ToneSource::State {
    const SimDspModule *dsp = nullptr;
    SimDspTone *tone = nullptr;
    std::vector<std::int16_t> scratch;
};

namespace {

struct Cadence {
    int hz;
    int level;
    int on;
    int off;
};

Cadence cadenceOf(NetworkTone tone)
{
    switch (tone) {
    case NetworkTone::Dial:
        return {kToneHz, kToneLevel, 1000, 0};
    case NetworkTone::Ringback:
        return {kToneHz, kToneLevel, 1000, 4000};
    case NetworkTone::Busy:
        return {kToneHz, kToneLevel, 350, 350};
    case NetworkTone::None:
        break;
    }
    return {0, 0, 0, 0};
}

} // namespace

ToneSource::ToneSource(NetworkTone tone) : ToneSource(0, 0)
{
    const Cadence c = cadenceOf(tone);
    if (c.hz == 0)
        return;
    m_state->dsp = &simDsp();
    m_state->tone = m_state->dsp->toneCreate(c.hz, c.level, c.on, c.off);
}

ToneSource::ToneSource(int hz, int dbm0) : m_state(std::make_unique<State>())
{
    if (hz <= 0)
        return;
    m_state->dsp = &simDsp();
    m_state->tone = m_state->dsp->toneCreate(hz, dbm0, 1000, 0);
}

ToneSource::~ToneSource()
{
    if (m_state->tone)
        m_state->dsp->toneFree(m_state->tone);
}

void ToneSource::mixInto(std::int16_t *samples, int count)
{
    if (!m_state->tone || count <= 0)
        return;
    m_state->scratch.assign(std::size_t(count), 0);
    int done = 0;
    // The generator may stop short at a cadence boundary; ask again until the block is full.
    for (int guard = 0; done < count && guard < 8; ++guard)
        done += m_state->dsp->toneGenerate(m_state->tone, m_state->scratch.data() + done, count - done);
    mixSaturated(samples, m_state->scratch.data(), count);
}

struct DtmfSender::State {
    const SimDspModule *dsp = nullptr;
    SimDspDtmfTx *tx = nullptr;
};

DtmfSender::DtmfSender() : m_state(std::make_unique<State>())
{
    m_state->dsp = &simDsp();
    m_state->tx = m_state->dsp->dtmfTxCreate(-10, 100, 100);
}

DtmfSender::~DtmfSender()
{
    if (m_state->tx)
        m_state->dsp->dtmfTxFree(m_state->tx);
}

void DtmfSender::queue(const std::string &digits)
{
    std::size_t at = 0;
    // The generator's buffer is small; feed it in pieces as room appears.
    while (at < digits.size()) {
        const int added = m_state->dsp->dtmfTxPut(m_state->tx, digits.c_str() + at, int(digits.size() - at));
        if (added <= 0)
            break;
        at += std::size_t(added);
    }
}

bool DtmfSender::generate(std::int16_t *samples, int count)
{
    const int made = m_state->dsp->dtmfTxGenerate(m_state->tx, samples, count);
    std::fill(samples + std::max(made, 0), samples + count, std::int16_t(0));
    return made >= count;
}

struct DtmfDetector::State {
    const SimDspModule *dsp = nullptr;
    SimDspDtmfRx *rx = nullptr;
    std::string found;
};

DtmfDetector::DtmfDetector() : m_state(std::make_unique<State>())
{
    m_state->dsp = &simDsp();
    m_state->rx = m_state->dsp->dtmfRxCreate(
        [](void *user, const char *digits, int len) {
            static_cast<State *>(user)->found.append(digits, std::size_t(std::max(len, 0)));
        },
        m_state.get());
}

DtmfDetector::~DtmfDetector()
{
    if (m_state->rx)
        m_state->dsp->dtmfRxFree(m_state->rx);
}

std::string DtmfDetector::feed(const std::int16_t *samples, int count)
{
    m_state->found.clear();
    m_state->dsp->dtmfRxFeed(m_state->rx, samples, count);
    return m_state->found;
}

struct NoiseSource::State {
    const SimDspModule *dsp = nullptr;
    SimDspNoise *noise = nullptr;
    std::vector<std::int16_t> scratch;
};

NoiseSource::NoiseSource(double dbm0, int seed) : m_state(std::make_unique<State>())
{
    m_state->dsp = &simDsp();
    m_state->noise = m_state->dsp->noiseCreate(dbm0, seed);
}

NoiseSource::~NoiseSource()
{
    if (m_state->noise)
        m_state->dsp->noiseFree(m_state->noise);
}

void NoiseSource::mixInto(std::int16_t *samples, int count)
{
    if (count <= 0)
        return;
    m_state->scratch.resize(std::size_t(count));
    m_state->dsp->noiseGenerate(m_state->noise, m_state->scratch.data(), count);
    mixSaturated(samples, m_state->scratch.data(), count);
}

} // namespace tollvane::line::sim
