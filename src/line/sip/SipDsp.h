#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The signal processing of the SIP line: G.711 (RTP payload types 0 and 8), a
// touch-tone detector and the exchange's call-progress tones. spandsp stays inside SipDsp.cpp (its headers
// redefine lrint).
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

// The tones an exchange plays to a caller, as the line hears them: 450 Hz at -10 dBm0,
// ringback 1 s on / 4 s off, busy 0.35 s on / 0.35 s off. A SIP call carries none of
// them, so the line makes them itself for the program's own call-progress listening.
enum class ProgressToneKind { None, Ringback, Busy };

class ProgressTone {
public:
    ProgressTone();
    ~ProgressTone();
    ProgressTone(const ProgressTone &) = delete;
    ProgressTone &operator=(const ProgressTone &) = delete;
    // Starts the tone's cadence afresh (None: silence).
    void set(ProgressToneKind kind);
    ProgressToneKind kind() const { return m_kind; }
    // The next `count` samples of the tone.
    void fill(std::int16_t *samples, std::size_t count);

private:
    struct State;
    std::unique_ptr<State> m_state;
    ProgressToneKind m_kind = ProgressToneKind::None;
};

} // namespace tollvane::line::sip
