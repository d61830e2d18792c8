#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Codes one raster line (one bit per pixel, first pixel in the most significant bit of
// the first byte, 1 = black) into the body of a line record: the byte-aligned EOL
// 0x00 0x80, the run codes starting with white, then the closing zero fill.
namespace tollvane::fax {

struct LineCoding {
    int margin = 50;          // white pixels put in front; the last `margin` pixels are not coded
    bool doubleWidth = false; // every run doubled, the last one evened up to the line width
};

class FaxLineEncoder {
public:
    // Codes `width` pixels (a multiple of 8, 8..4096) of `raster` (at least width/8 bytes).
    // The returned bytes stay valid until the next call.
    std::span<const std::uint8_t> encode(std::span<const std::uint8_t> raster, int width,
                                         const LineCoding &coding);

    // Codes a line that is one white run of `width` pixels.
    std::span<const std::uint8_t> encodeWhite(int width);

private:
    std::vector<std::uint8_t> m_out;
};

} // namespace tollvane::fax
