#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Codes one raster line (one bit per pixel, first pixel in the most significant bit of
// the first byte, 1 = black) into the body of a line record: the byte-aligned EOL
// 0x00 0x80, the run codes starting with white, then the closing zero fill.
namespace tollvane::fax {

// Double width doubles every run, the margin included, and sets the last run to what
// fills the line to `width`. The margin is doubled on lines that start black too (coded
// as a white run of its own, 2 * margin long), not only inside the first white run of
// lines that start white: with a single margin such lines came out shifted left by it,
// and a picture touching the left edge (a dithered photo does on most rows) turned
// jagged. Lines that start white code as they always did.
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
