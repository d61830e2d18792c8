#pragma once

#include "fax/FaxCodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Incremental decoder of one page's coded data: bytes in (least significant bit first),
// accepted raster lines out. Lines are delivered only when they hold exactly 1728 or
// 2048 pixels; bad codes, runs before the first EOL and runs past 4096 pixels are
// counted and skipped. The page ends after three EOLs with no run between them.
namespace tollvane::fax {

struct DecodeCounts {
    int linesDelivered = 0;
    int linesDropped = 0;       // non-empty lines of another width
    int badCodes = 0;           // bit patterns that lead nowhere
    int runsIgnored = 0;        // runs that would carry a line past 4096 pixels
    int runsBeforeFirstEol = 0; // runs met before the page's first EOL
};

class FaxLineDecoder {
public:
    // Receives each accepted line (width/8 bytes, first pixel in the MSB, 1 = black) and
    // its width in pixels; returns false to stop decoding the page.
    using LineSink = std::function<bool(std::span<const std::uint8_t> line, int width)>;

    explicit FaxLineDecoder(LineSink sink);

    // Decodes `size` bytes. Returns false once the page has ended; later bytes are ignored.
    bool feed(const std::uint8_t *data, std::size_t size);
    // Decodes the code words complete in the bits left at the end of the data.
    void finish();

    bool ended() const { return m_ended; }
    bool endOfPageSeen() const { return m_endOfPage; }
    bool stoppedBySink() const { return m_stopped; }
    const DecodeCounts &counts() const { return m_counts; }

private:
    enum class State { Code, SkipOnes, Fill };

    void decodeAvailable(bool atEnd);
    void addRun(int run, bool black);
    void endOfLine();

    LineSink m_sink;
    const codes::DecodeEntry *m_tables[2];
    const codes::DecodeEntry *m_primary[2];
    std::uint64_t m_bits = 0; // pending bits, next bit in bit 0; bits above m_count are 0
    int m_count = 0;
    State m_state = State::Code;
    int m_colour = 0;
    int m_pos = 0;        // pixels in the current line
    int m_dirtyBytes = 0; // line bytes that may hold black pixels
    int m_eolsWithoutRun = 0;
    bool m_seenEol = false;
    bool m_ended = false;
    bool m_endOfPage = false;
    bool m_stopped = false;
    DecodeCounts m_counts;
    std::array<std::uint8_t, 4096 / 8 + 8> m_line{};
};

} // namespace tollvane::fax
