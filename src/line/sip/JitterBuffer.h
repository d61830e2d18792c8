#pragma once

#include "line/service/CallAudio.h"

#include <cstdint>
#include <map>

// A small jitter buffer for received audio: frames go in by RTP sequence number as they
// arrive, and come out one per 20 ms tick in sequence order. Playout starts once
// `depth` frames are held (again after it ran dry); a missing frame plays as silence
// (the caller's packet was lost), a frame that arrives after its turn is dropped, and
// the buffer never holds more than `maxFrames` (the oldest go first), so a far end
// whose clock runs fast cannot make the delay grow without bound.
namespace tollvane::line::sip {

class JitterBuffer {
public:
    explicit JitterBuffer(int depth = 3, int maxFrames = 12);

    void put(std::uint16_t sequence, const AudioFrame &frame);
    // The next frame to play; false while the buffer is (re)filling (play silence).
    bool get(AudioFrame &frame);
    void reset(); // a new source (SSRC): forget the sequence

    int held() const { return static_cast<int>(m_frames.size()); }
    std::uint64_t lost() const { return m_lost; }
    std::uint64_t late() const { return m_late; }
    // Times the audio was stretched (playout ran dry and paused to fill up again) or
    // squeezed (frames skipped because too many were held). A fax carried in G.711
    // survives neither, so a fax call must see none.
    std::uint64_t underruns() const { return m_underruns; }
    std::uint64_t skipped() const { return m_skipped; }

private:
    // Sequence numbers unwrapped to a 64-bit count, so ordering survives the 16-bit wrap.
    std::int64_t unwrap(std::uint16_t sequence);

    int m_depth;
    int m_maxFrames;
    bool m_started = false; // a sequence has been seen since reset()
    bool m_playing = false;
    std::int64_t m_highest = 0; // highest unwrapped sequence seen
    std::int64_t m_next = 0;    // the next one to play
    std::map<std::int64_t, AudioFrame> m_frames;
    std::uint64_t m_lost = 0;
    std::uint64_t m_late = 0;
    std::uint64_t m_underruns = 0;
    std::uint64_t m_skipped = 0;
};

} // namespace tollvane::line::sip
