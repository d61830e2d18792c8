#include "SuperToneDetector.h"

// spandsp redefines lrint and TRUE/FALSE: it is included here only.
extern "C" {
#include <spandsp.h>
}

namespace tollvane::bench {

struct SuperToneDetector::State {
    super_tone_rx_descriptor_t *descriptor = nullptr;
    super_tone_rx_state_t *rx = nullptr;
};

SuperToneDetector::SuperToneDetector() : m_state(new State)
{
    m_state->descriptor = super_tone_rx_make_descriptor(nullptr);
    m_ringback = super_tone_rx_add_tone(m_state->descriptor);
    super_tone_rx_add_element(m_state->descriptor, m_ringback, 450, 0, 800, 1200);
    super_tone_rx_add_element(m_state->descriptor, m_ringback, -1, -1, 3500, 4500);
    m_busy = super_tone_rx_add_tone(m_state->descriptor);
    super_tone_rx_add_element(m_state->descriptor, m_busy, 450, 0, 300, 400);
    super_tone_rx_add_element(m_state->descriptor, m_busy, -1, -1, 300, 400);
    m_state->rx = super_tone_rx_init(nullptr, m_state->descriptor, &SuperToneDetector::report, this);
}

SuperToneDetector::~SuperToneDetector()
{
    super_tone_rx_free(m_state->rx);
    super_tone_rx_free_descriptor(m_state->descriptor);
    delete m_state;
}

void SuperToneDetector::process(const std::int16_t *samples, int count)
{
    super_tone_rx(m_state->rx, samples, count);
}

void SuperToneDetector::report(void *self, int code, int, int)
{
    if (code >= 0)
        ++static_cast<SuperToneDetector *>(self)->m_reports;
}

} // namespace tollvane::bench
