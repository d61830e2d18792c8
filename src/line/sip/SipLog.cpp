#include "line/sip/SipLog.h"

#include <QtGlobal>

#include <re.h>
#define DEBUG_MODULE "tollvane"
#define DEBUG_LEVEL 0
#include <re_dbg.h>

namespace tollvane::line::sip {

namespace {

LogThrottle &sharedThrottle()
{
    static LogThrottle throttle(20, std::chrono::seconds(10));
    return throttle;
}

void writeLine(const std::string &text)
{
    std::uint64_t heldBack = 0;
    if (!sharedThrottle().allow(LogThrottle::Clock::now(), &heldBack)) {
        return;
    }
    if (heldBack)
        qWarning("SIP line: %llu more messages held back", static_cast<unsigned long long>(heldBack));
    qWarning("%s", text.c_str());
}

void libreDiagnostic(int, const char *text, size_t length, void *)
{
    std::string line(text, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (!line.empty())
        writeLine("SIP stack: " + line);
}

} // namespace

bool LogThrottle::allow(Clock::time_point now, std::uint64_t *heldBack)
{
    std::lock_guard lock(m_mutex);
    *heldBack = 0;
    if (!m_started || now - m_windowStart >= m_window) {
        *heldBack = m_suppressed;
        m_started = true;
        m_windowStart = now;
        m_sent = 0;
        m_suppressed = 0;
    }
    if (m_sent < m_perWindow) {
        ++m_sent;
        return true;
    }
    ++m_suppressed;
    return false;
}

void throttledWarning(const std::string &text)
{
    writeLine(text);
}

void routeLibreDiagnostics()
{
    dbg_handler_set(libreDiagnostic, nullptr);
}

} // namespace tollvane::line::sip
