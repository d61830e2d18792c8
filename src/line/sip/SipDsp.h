#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The signal processing of the SIP line: G.711 (RTP payload types 0 and 8) and a
// touch-tone detector. spandsp stays inside SipDsp.cpp (its headers redefine lrint).
namespace tollvane::line::sip {

constexpr int kPayloadPcmu = 0;
constexpr int kPayloadPcma = 8;

// `payloadType` 0 (PCMU) or 8 (PCMA); `out` holds `count` bytes / samples.
void g711Encode(int payloadType, const std::int16_t *in, std::size_t count, std::uint8_t *out);
void g711Decode(int payloadType, const std::uint8_t *in, std::size_t count, std::int16_t *out);

// In-band touch tones. `onDigit` gets the digit when a tone starts, `onEnd` (if set)
// when it stops; both run inside feed().
class ToneDetector {
public:
    explicit ToneDetector(std::function<void(char)> onDigit, std::function<void()> onEnd = {});
    ~ToneDetector();
    ToneDetector(const ToneDetector &) = delete;
    ToneDetector &operator=(const ToneDetector &) = delete;
    void feed(const std::int16_t *samples, std::size_t count);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tollvane::line::sip
