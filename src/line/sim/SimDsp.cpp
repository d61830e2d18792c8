#include "line/sim/SimDsp.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <spandsp.h>
}

namespace tollvane::line::sim {

namespace {

constexpr int kToneHz = 450;
constexpr int kToneLevel = -10; // dBm0

std::int16_t saturate(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

} // namespace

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
    tone_gen_descriptor_t *descriptor = nullptr;
    tone_gen_state_t *generator = nullptr;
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
    // Both halves of the cadence are the same on/off pair; repeat forever.
    m_state->descriptor = tone_gen_descriptor_init(nullptr, c.hz, c.level, 0, 0, c.on, c.off, c.on, c.off, 1);
    m_state->generator = tone_gen_init(nullptr, m_state->descriptor);
}

ToneSource::ToneSource(int hz, int dbm0) : m_state(std::make_unique<State>())
{
    if (hz <= 0)
        return;
    m_state->descriptor = tone_gen_descriptor_init(nullptr, hz, dbm0, 0, 0, 1000, 0, 1000, 0, 1);
    m_state->generator = tone_gen_init(nullptr, m_state->descriptor);
}

ToneSource::~ToneSource()
{
    if (m_state->generator)
        tone_gen_free(m_state->generator);
    if (m_state->descriptor)
        tone_gen_descriptor_free(m_state->descriptor);
}

void ToneSource::mixInto(std::int16_t *samples, int count)
{
    if (!m_state->generator || count <= 0)
        return;
    m_state->scratch.assign(std::size_t(count), 0);
    int done = 0;
    // The generator may stop short at a cadence boundary; ask again until the block is full.
    for (int guard = 0; done < count && guard < 8; ++guard)
        done += tone_gen(m_state->generator, m_state->scratch.data() + done, count - done);
    mixSaturated(samples, m_state->scratch.data(), count);
}

struct DtmfSender::State {
    dtmf_tx_state_t *tx = nullptr;
};

DtmfSender::DtmfSender() : m_state(std::make_unique<State>())
{
    m_state->tx = dtmf_tx_init(nullptr);
    dtmf_tx_set_level(m_state->tx, -10, 0);
    dtmf_tx_set_timing(m_state->tx, 100, 100);
}

DtmfSender::~DtmfSender()
{
    dtmf_tx_free(m_state->tx);
}

void DtmfSender::queue(const std::string &digits)
{
    std::size_t at = 0;
    // The generator's buffer is small; feed it in pieces as room appears.
    while (at < digits.size()) {
        const int added = dtmf_tx_put(m_state->tx, digits.c_str() + at, int(digits.size() - at));
        if (added <= 0)
            break;
        at += std::size_t(added);
    }
}

bool DtmfSender::generate(std::int16_t *samples, int count)
{
    const int made = dtmf_tx(m_state->tx, samples, count);
    std::fill(samples + std::max(made, 0), samples + count, std::int16_t(0));
    return made >= count;
}

struct DtmfDetector::State {
    dtmf_rx_state_t *rx = nullptr;
    std::string found;
};

DtmfDetector::DtmfDetector() : m_state(std::make_unique<State>())
{
    m_state->rx = dtmf_rx_init(
        nullptr,
        [](void *user, const char *digits, int len) {
            static_cast<State *>(user)->found.append(digits, std::size_t(std::max(len, 0)));
        },
        m_state.get());
}

DtmfDetector::~DtmfDetector()
{
    dtmf_rx_free(m_state->rx);
}

std::string DtmfDetector::feed(const std::int16_t *samples, int count)
{
    m_state->found.clear();
    dtmf_rx(m_state->rx, samples, count);
    return m_state->found;
}

struct NoiseSource::State {
    noise_state_t *noise = nullptr;
};

NoiseSource::NoiseSource(double dbm0, int seed) : m_state(std::make_unique<State>())
{
    m_state->noise = noise_init_dbm0(nullptr, seed, float(dbm0), NOISE_CLASS_AWGN, 0);
}

NoiseSource::~NoiseSource()
{
    noise_free(m_state->noise);
}

void NoiseSource::mixInto(std::int16_t *samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = saturate(int(samples[i]) + int(noise(m_state->noise)));
}

} // namespace tollvane::line::sim
