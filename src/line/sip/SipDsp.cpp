#include "line/sip/SipDsp.h"

extern "C" {
#include <spandsp.h>
}

#include <algorithm>

namespace tollvane::line::sip {

void g711Encode(int payloadType, const std::int16_t *in, std::size_t count, std::uint8_t *out)
{
    if (payloadType == kPayloadPcma) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = linear_to_alaw(in[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = linear_to_ulaw(in[i]);
    }
}

void g711Decode(int payloadType, const std::uint8_t *in, std::size_t count, std::int16_t *out)
{
    if (payloadType == kPayloadPcma) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = alaw_to_linear(in[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ulaw_to_linear(in[i]);
    }
}

struct ToneDetector::State {
    dtmf_rx_state_t *rx = nullptr;
    std::function<void(char)> onDigit;
    std::function<void()> onEnd;
};

ToneDetector::ToneDetector(std::function<void(char)> onDigit, std::function<void()> onEnd)
    : m_state(std::make_unique<State>())
{
    m_state->onDigit = std::move(onDigit);
    m_state->onEnd = std::move(onEnd);
    m_state->rx = dtmf_rx_init(nullptr, nullptr, nullptr);
    // spandsp reports a tone's start with its digit and its end with code 0.
    dtmf_rx_set_realtime_callback(
        m_state->rx,
        [](void *user, int code, int, int) {
            auto *s = static_cast<State *>(user);
            if (code > 0) {
                if (s->onDigit)
                    s->onDigit(static_cast<char>(code));
            } else if (s->onEnd) {
                s->onEnd();
            }
        },
        m_state.get());
}

ToneDetector::~ToneDetector()
{
    if (m_state->rx)
        dtmf_rx_free(m_state->rx);
}

void ToneDetector::feed(const std::int16_t *samples, std::size_t count)
{
    if (m_state->rx && count)
        dtmf_rx(m_state->rx, samples, static_cast<int>(count));
}

struct ProgressTone::State {
    tone_gen_descriptor_t *descriptor = nullptr;
    tone_gen_state_t *generator = nullptr;

    void release()
    {
        if (generator)
            tone_gen_free(generator);
        if (descriptor)
            tone_gen_descriptor_free(descriptor);
        generator = nullptr;
        descriptor = nullptr;
    }
    ~State() { release(); }
};

ProgressTone::ProgressTone() : m_state(std::make_unique<State>()) {}

ProgressTone::~ProgressTone() = default;

void ProgressTone::set(ProgressToneKind kind)
{
    m_kind = kind;
    m_state->release();
    if (kind == ProgressToneKind::None)
        return;
    const bool ringback = kind == ProgressToneKind::Ringback;
    m_state->descriptor = tone_gen_descriptor_init(nullptr, 450, -10, 0, 0, ringback ? 1000 : 350,
                                                   ringback ? 4000 : 350, 0, 0, true);
    if (m_state->descriptor)
        m_state->generator = tone_gen_init(nullptr, m_state->descriptor);
}

void ProgressTone::fill(std::int16_t *samples, std::size_t count)
{
    if (m_kind == ProgressToneKind::None || !m_state->generator) {
        std::fill_n(samples, count, std::int16_t(0));
        return;
    }
    const int made = tone_gen(m_state->generator, samples, static_cast<int>(count));
    std::fill(samples + std::max(made, 0), samples + count, std::int16_t(0));
}

} // namespace tollvane::line::sip
