#include "line/analysis/FaxCallingTone.h"

#include "line/analysis/faxtones/FaxTonesModule.h"
#include "platform/Module.h"

#include <algorithm>

namespace tollvane::line {

namespace {
constexpr std::int64_t kRate = 8000;
// One burst every 3.5 s; the detector reports a burst some time after it began, with
// some jitter of its own, so the window is generous around the period.
constexpr std::int64_t kPeriodMin = 3 * kRate;
constexpr std::int64_t kPeriodMax = 4 * kRate + kRate / 2;
} // namespace

struct FaxCallingTone::State {
    const FaxTonesModule *dsp = nullptr;
    FaxTonesCng *cng = nullptr;
    std::int64_t position = 0;   // samples fed so far
    std::int64_t lastBurst = -1; // where the previous burst was reported
    bool confirmed = false;

    static void heardBurst(void *user)
    {
        auto *s = static_cast<State *>(user);
        if (s->lastBurst >= 0) {
            const std::int64_t gap = s->position - s->lastBurst;
            if (gap >= kPeriodMin && gap <= kPeriodMax)
                s->confirmed = true;
        }
        s->lastBurst = s->position;
    }
};

FaxCallingTone::FaxCallingTone() : m_state(std::make_unique<State>())
{
    m_state->dsp = &module::load<FaxTonesModule>("faxtones", kFaxTonesModuleVersion);
    m_state->cng = m_state->dsp->cngCreate(&State::heardBurst, m_state.get());
}

FaxCallingTone::~FaxCallingTone()
{
    if (m_state->cng)
        m_state->dsp->cngFree(m_state->cng);
}

bool FaxCallingTone::feed(const std::int16_t *samples, int count)
{
    if (m_heard || count <= 0)
        return m_heard;
    // In 20 ms steps, so a burst is placed to within a frame.
    constexpr int kStep = 160;
    for (int at = 0; at < count && !m_state->confirmed; at += kStep) {
        const int n = std::min(kStep, count - at);
        m_state->dsp->cngFeed(m_state->cng, samples + at, n);
        m_state->position += n;
    }
    m_heard = m_state->confirmed;
    return m_heard;
}

} // namespace tollvane::line
