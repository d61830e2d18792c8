#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The audio of one call: 8000/s 16-bit mono in frames of 20 ms, both directions,
// through lock-free single-producer single-consumer queues. The provider thread
// is one end of each queue, the GUI thread's wave devices the other.
namespace tollvane::line {

constexpr int kSampleRate = 8000;
constexpr int kFrameSamples = 160; // 20 ms
using AudioFrame = std::array<std::int16_t, kFrameSamples>;

class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacityFrames = 512);
    bool push(const AudioFrame &frame); // false when full (frame dropped)
    bool pop(AudioFrame &frame);        // false when empty
    std::size_t size() const;
    void clear(); // consumer side only

private:
    std::unique_ptr<AudioFrame[]> m_frames;
    std::size_t m_capacity;
    std::atomic<std::size_t> m_head{0}; // next to pop
    std::atomic<std::size_t> m_tail{0}; // next to push
};

struct CallAudio {
    FrameQueue fromLine; // what the far end sends us (provider pushes, wave-in pops)
    FrameQueue toLine;   // what we send the far end (wave-out pushes, provider pops)
    // Frames the provider has taken from toLine and sent; wave-out uses it to know
    // when a block has been played.
    std::atomic<std::uint64_t> framesSent{0};
    // Frames pushed into fromLine since the call began.
    std::atomic<std::uint64_t> framesReceived{0};
};

} // namespace tollvane::line
