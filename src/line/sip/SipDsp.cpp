#include "line/sip/SipDsp.h"

extern "C" {
#include <spandsp.h>
}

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

} // namespace tollvane::line::sip
