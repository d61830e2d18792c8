#pragma once

#include <cstdint>
#include <memory>

// Hears a calling fax machine on the line: its CNG tone, 1100 Hz in bursts of 0.5 s with
// 3 s of silence between them. spandsp's connect-tone detector (module "faxtones")
// recognises each burst; a fax machine is taken to be there only when a second burst
// follows the first in the CNG cadence, so that a held note of a song or a whistle near
// 1100 Hz is not mistaken for one.
namespace tollvane::line {

class FaxCallingTone {
public:
    // Raises module::ModuleError when the detector cannot be loaded.
    FaxCallingTone();
    ~FaxCallingTone();
    FaxCallingTone(const FaxCallingTone &) = delete;
    FaxCallingTone &operator=(const FaxCallingTone &) = delete;

    // Line audio at 8000/s. True once a calling fax machine has been heard (and from
    // then on).
    bool feed(const std::int16_t *samples, int count);
    bool heard() const { return m_heard; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_heard = false;
};

} // namespace tollvane::line
