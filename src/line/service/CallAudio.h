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

    // Set (then woken) when the call is gone: nothing will be taken from toLine or put
    // into fromLine any more, so wave devices hand back the blocks they hold instead of
    // waiting for audio that never comes. The service sets it when the call is
    // deallocated; a provider may set it earlier.
    std::atomic<bool> ended{false};

    // Wakes the GUI side. A provider calls it after it pushed frames into fromLine or
    // took frames from toLine (framesSent advanced); every wave device listening to this
    // call then runs once on the GUI thread through one posted event. Coalesced: while a
    // wake is on its way, further calls cost one atomic exchange; with nobody listening,
    // one atomic load. Lock-free on our side, callable from any thread.
    void wakeConsumer();

    // Where wakeConsumer() sends the wake: the program's AudioWakeHub::post, set by the
    // telephony service before it hands the audio to wave devices (unset, nobody can be
    // listening yet). Reached through this pointer rather than called directly because a
    // provider living in a module carries its own copy of this code, whose hub would be
    // empty: the pointer always names the program's.
    std::atomic<void (*)(CallAudio *)> wake{nullptr};

    // For a provider without a thread of its own (the scripted provider of the tests):
    // called on the GUI thread right after a wave output pushed frames into toLine, so
    // the provider can take them at once. Set before the audio is handed out, never
    // changed afterwards (it is read without synchronisation).
    std::function<void()> toLinePushed;

    // Bookkeeping of the wake-up (AudioWake.cpp): how many wave devices listen, and
    // whether a wake event is already posted.
    std::atomic<int> listeners{0};
    std::atomic<bool> wakePending{false};
};

} // namespace tollvane::line
