#pragma once

#include <cstdint>

// spandsp's supervisory tone detector set up for the exchange's 450 Hz ringback
// (1 s on, 4 s off) and busy (0.35 s on, 0.35 s off) cadences.
namespace tollvane::bench {

class SuperToneDetector {
public:
    SuperToneDetector();
    ~SuperToneDetector();
    SuperToneDetector(const SuperToneDetector &) = delete;
    SuperToneDetector &operator=(const SuperToneDetector &) = delete;

    void process(const std::int16_t *samples, int count);
    int reports() const { return m_reports; }
    int ringbackId() const { return m_ringback; }
    int busyId() const { return m_busy; }

private:
    static void report(void *self, int code, int level, int delay);

    struct State;
    State *m_state = nullptr;
    int m_ringback = -1;
    int m_busy = -1;
    int m_reports = 0;
};

} // namespace tollvane::bench
