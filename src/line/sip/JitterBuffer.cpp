#include "line/sip/JitterBuffer.h"

namespace tollvane::line::sip {

JitterBuffer::JitterBuffer(int depth, int maxFrames) : m_depth(depth < 1 ? 1 : depth), m_maxFrames(maxFrames)
{
    if (m_maxFrames < m_depth)
        m_maxFrames = m_depth;
}

void JitterBuffer::reset()
{
    m_frames.clear();
    m_started = false;
    m_playing = false;
}

std::int64_t JitterBuffer::unwrap(std::uint16_t sequence)
{
    if (!m_started) {
        m_started = true;
        m_highest = sequence;
        m_next = sequence;
        return sequence;
    }
    // The nearest count to the highest seen with these low 16 bits.
    const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - (m_highest & 0xFFFF)));
    const std::int64_t value = m_highest + delta;
    if (value > m_highest)
        m_highest = value;
    return value;
}

void JitterBuffer::put(std::uint16_t sequence, const AudioFrame &frame)
{
    const std::int64_t at = unwrap(sequence);
    if (m_playing && at < m_next) {
        ++m_late;
        return;
    }
    if (!m_playing && at < m_next)
        m_next = at; // still filling: an earlier packet came in late, play it first
    m_frames[at] = frame;
    while (static_cast<int>(m_frames.size()) > m_maxFrames) {
        // Too much delay: skip ahead to the oldest frame kept.
        m_frames.erase(m_frames.begin());
        ++m_skipped;
        m_next = m_frames.begin()->first;
    }
}

bool JitterBuffer::get(AudioFrame &frame)
{
    if (!m_playing) {
        if (static_cast<int>(m_frames.size()) < m_depth)
            return false;
        m_playing = true;
        m_next = m_frames.begin()->first;
    }
    if (m_frames.empty()) {
        // Ran dry: the far end paused or stalled; fill up again before playing on.
        m_playing = false;
        ++m_underruns;
        return false;
    }
    auto it = m_frames.find(m_next);
    ++m_next;
    if (it == m_frames.end()) {
        ++m_lost;
        frame.fill(0);
        return true;
    }
    frame = it->second;
    m_frames.erase(it);
    return true;
}

} // namespace tollvane::line::sip
