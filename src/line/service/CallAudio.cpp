#include "line/service/CallAudio.h"

namespace tollvane::line {

// One slot stays free so that a full queue and an empty one differ without a shared
// counter: head == tail is empty, tail + 1 == head is full.
FrameQueue::FrameQueue(std::size_t capacityFrames)
    : m_frames(new AudioFrame[capacityFrames + 1]), m_capacity(capacityFrames + 1)
{
}

bool FrameQueue::push(const AudioFrame &frame)
{
    const std::size_t tail = m_tail.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % m_capacity;
    if (next == m_head.load(std::memory_order_acquire))
        return false;
    m_frames[tail] = frame;
    m_tail.store(next, std::memory_order_release);
    return true;
}

bool FrameQueue::pop(AudioFrame &frame)
{
    const std::size_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire))
        return false;
    frame = m_frames[head];
    m_head.store((head + 1) % m_capacity, std::memory_order_release);
    return true;
}

std::size_t FrameQueue::size() const
{
    const std::size_t head = m_head.load(std::memory_order_acquire);
    const std::size_t tail = m_tail.load(std::memory_order_acquire);
    return (tail + m_capacity - head) % m_capacity;
}

void FrameQueue::clear()
{
    m_head.store(m_tail.load(std::memory_order_acquire), std::memory_order_release);
}

void CallAudio::wakeConsumer()
{
    if (auto post = wake.load(std::memory_order_acquire))
        post(this);
}

} // namespace tollvane::line
