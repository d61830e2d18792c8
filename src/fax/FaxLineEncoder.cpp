#include "fax/FaxLineEncoder.h"

#include "fax/FaxCodes.h"
#include "fax/FaxError.h"
#include "fax/FaxFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tollvane::fax {
namespace {

// Appends code words LSB first to a byte buffer that is large enough.
class BitSink {
public:
    explicit BitSink(std::uint8_t *out)
        : m_start(out), m_out(out), m_terminating{codes::terminatingCodes(codes::kWhite),
                                                  codes::terminatingCodes(codes::kBlack)},
          m_makeUp{codes::makeUpCodes(codes::kWhite), codes::makeUpCodes(codes::kBlack)}
    {
    }

    void put(std::uint32_t bits, int length)
    {
        m_acc |= std::uint64_t(bits) << m_count;
        m_count += length;
        if (m_count >= 32) {
            for (int i = 0; i < 4; ++i)
                *m_out++ = std::uint8_t(m_acc >> (8 * i));
            m_acc >>= 32;
            m_count -= 32;
        }
    }

    void run(int colour, int length)
    {
        while (length > codes::kLargestMakeUp + 63) {
            const codes::CodeWord &m = m_makeUp[colour][codes::kLargestMakeUp / 64];
            put(m.bits, m.length);
            length -= codes::kLargestMakeUp;
        }
        if (length >= 64) {
            const codes::CodeWord &m = m_makeUp[colour][length / 64];
            put(m.bits, m.length);
        }
        const codes::CodeWord &t = m_terminating[colour][length & 63];
        put(t.bits, t.length);
    }

    // Zero bits to the end of the byte plus one zero byte (two when already aligned).
    std::size_t close()
    {
        const int pad = (8 - m_count % 8) % 8;
        m_count += pad == 0 ? 16 : pad + 8;
        while (m_count > 0) {
            *m_out++ = std::uint8_t(m_acc);
            m_acc >>= 8;
            m_count -= 8;
        }
        return std::size_t(m_out - m_start);
    }

private:
    std::uint8_t *m_start;
    std::uint8_t *m_out;
    const codes::CodeWord *m_terminating[2];
    const codes::CodeWord *m_makeUp[2];
    std::uint64_t m_acc = 0;
    int m_count = 0;
};

// Length of the run of pixels equal to `black` starting at `pos`, not reaching `end`.
inline int spanFrom(const std::uint8_t *row, int rowBytes, int pos, int end, bool black)
{
    const std::uint64_t flip = black ? ~std::uint64_t(0) : 0;
    const int start = pos;
    while (pos < end) {
        const int byte = pos >> 3;
        const int offset = pos & 7;
        std::uint64_t word;
        int valid;
        if (byte + 8 <= rowBytes) {
            std::memcpy(&word, row + byte, 8);
            word = __builtin_bswap64(word);
            valid = 64 - offset;
        } else {
            word = std::uint64_t(row[byte]) << 56;
            valid = 8 - offset;
        }
        const std::uint64_t diff = (word ^ flip) << offset;
        int same = diff ? std::countl_zero(diff) : 64;
        same = std::min(same, valid);
        pos += same;
        if (same < valid)
            break;
    }
    return std::min(pos, end) - start;
}

int maxEncodedBytes(int width)
{
    // At most one run per pixel plus the margin run, each at most 13 bits, plus make-up
    // codes for the long runs, the EOL and the fill.
    return (width + 2) * 26 / 8 + 16;
}

} // namespace

std::span<const std::uint8_t> FaxLineEncoder::encode(std::span<const std::uint8_t> raster, int width,
                                                     const LineCoding &coding)
{
    if (width < 8 || width > kMaxLinePixels || width % 8 != 0 || raster.size() < std::size_t(width / 8))
        throw FaxError(FaxErrorKind::InvalidArgument,
                       QStringLiteral("raster line of %1 pixels cannot be coded").arg(width));
    const int rowBytes = width / 8;
    m_out.resize(std::size_t(maxEncodedBytes(width)));
    BitSink sink(m_out.data());
    sink.put(0x8000, 16);

    const std::uint8_t *row = raster.data();
    if (std::all_of(row, row + rowBytes, [](std::uint8_t b) { return b == 0; })) {
        sink.run(codes::kWhite, width);
        return {m_out.data(), sink.close()};
    }

    // A margin that leaves no pixel to walk would code nothing at all; keep it inside the line.
    const int margin = std::clamp(coding.margin, 0, width - 1);
    const int end = width - margin; // pixels 0 .. end-1 are coded
    const bool firstBlack = row[0] & 0x80;
    int sum = 0;
    int colour = codes::kWhite;
    int pending; // the run not yet emitted
    if (firstBlack) {
        // The margin is doubled with the line, as it is inside the first white run of a
        // line that starts white: every pixel x then lands at 2 * margin + 2x.
        const int marginRun = coding.doubleWidth ? 2 * margin : margin;
        sink.run(codes::kWhite, marginRun);
        sum = marginRun;
        colour = codes::kBlack;
        pending = spanFrom(row, rowBytes, 0, end, true);
    } else {
        pending = margin + spanFrom(row, rowBytes, 0, end, false);
    }
    int pos = firstBlack ? pending : pending - margin;
    while (pos < end) {
        const int run = coding.doubleWidth ? pending * 2 : pending;
        sink.run(colour, run);
        sum += run;
        colour ^= 1;
        pending = spanFrom(row, rowBytes, pos, end, colour == codes::kBlack);
        pos += pending;
    }
    if (coding.doubleWidth) {
        // The last run fills the line up to its width (even, as every run before it is),
        // so every line is exactly `width` pixels; the reader drops any other length.
        pending = std::max(0, width - sum) & ~1;
    }
    sink.run(colour, pending);
    return {m_out.data(), sink.close()};
}

std::span<const std::uint8_t> FaxLineEncoder::encodeWhite(int width)
{
    if (width < 0 || width > kMaxLinePixels)
        throw FaxError(FaxErrorKind::InvalidArgument,
                       QStringLiteral("white line of %1 pixels cannot be coded").arg(width));
    m_out.resize(std::size_t(maxEncodedBytes(width)));
    BitSink sink(m_out.data());
    sink.put(0x8000, 16);
    sink.run(codes::kWhite, width);
    return {m_out.data(), sink.close()};
}

} // namespace tollvane::fax
