#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// What the SIP line writes to standard error, throttled: a stream of bad packets from
// the network must not become a stream of lines (one per packet is tens of thousands a
// second). A window lets a few messages through, counts the rest, and says how many it
// held back when the next window opens.
namespace tollvane::line::sip {

class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;
    LogThrottle(int perWindow, std::chrono::milliseconds window) : m_perWindow(perWindow), m_window(window) {}
    // Whether a message may go out now. `heldBack` gets the number of messages suppressed
    // in the window that just closed (0 when none), for the caller to mention once.
    bool allow(Clock::time_point now, std::uint64_t *heldBack);

private:
    std::mutex m_mutex;
    int m_perWindow;
    std::chrono::milliseconds m_window;
    Clock::time_point m_windowStart{};
    bool m_started = false;
    int m_sent = 0;
    std::uint64_t m_suppressed = 0;
};

// Writes `text` (one line) through the throttle shared by every SIP line.
void throttledWarning(const std::string &text);

// Sends libre's own diagnostics through the same throttle instead of straight to
// standard error. Called once, before the first stack starts.
void routeLibreDiagnostics();

} // namespace tollvane::line::sip
