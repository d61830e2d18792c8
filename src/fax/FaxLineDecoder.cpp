#include "fax/FaxLineDecoder.h"

#include "fax/FaxCodes.h"
#include "fax/FaxFormat.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tollvane::fax {

namespace {
constexpr unsigned kIndexMask = (1u << codes::kDecodeBits) - 1;
constexpr unsigned kPrimaryMask = (1u << codes::kPrimaryBits) - 1;
constexpr int kEolsForPageEnd = 3;
} // namespace

FaxLineDecoder::FaxLineDecoder(LineSink sink)
    : m_sink(std::move(sink)), m_tables{codes::decodeTable(codes::kWhite), codes::decodeTable(codes::kBlack)},
      m_primary{codes::primaryTable(codes::kWhite), codes::primaryTable(codes::kBlack)}
{
}

bool FaxLineDecoder::feed(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t *p = data;
    const std::uint8_t *end = data + size;
    while (!m_ended) {
        if (end - p >= 8 && m_count <= 56) {
            // Take whole bytes from one unaligned load; bits above m_count stay 0.
            std::uint64_t word = qFromLittleEndian<std::uint64_t>(p);
            const int take = (64 - m_count) / 8;
            const int total = m_count + 8 * take;
            word <<= m_count;
            if (total < 64)
                word &= (std::uint64_t(1) << total) - 1;
            m_bits |= word;
            m_count = total;
            p += take;
        } else {
            while (m_count <= 56 && p < end) {
                m_bits |= std::uint64_t(*p++) << m_count;
                m_count += 8;
            }
        }
        // Keep a whole code word's worth of bits for the next block.
        if (m_count < codes::kDecodeBits)
            break;
        decodeAvailable(false);
        if (p == end && m_count < codes::kDecodeBits)
            break;
    }
    return !m_ended;
}

void FaxLineDecoder::finish()
{
    if (!m_ended)
        decodeAvailable(true);
}

inline void FaxLineDecoder::addRun(int run, bool black)
{
    m_eolsWithoutRun = 0;
    if (!m_seenEol) {
        ++m_counts.runsBeforeFirstEol;
        return;
    }
    const int pos = m_pos;
    if (pos + run > kMaxLinePixels) {
        ++m_counts.runsIgnored;
        return;
    }
    m_pos = pos + run;
    if (black && run > 0) {
        const int end = pos + run;
        const int first = pos >> 3;
        const int last = (end - 1) >> 3;
        const std::uint8_t head = std::uint8_t(0xFF >> (pos & 7));
        const std::uint8_t tail = std::uint8_t(0xFF << (7 - ((end - 1) & 7)));
        if (first == last) {
            m_line[first] |= head & tail;
        } else {
            m_line[first] |= head;
            for (int i = first + 1; i < last; ++i)
                m_line[i] = 0xFF;
            m_line[last] |= tail;
        }
        if (last + 1 > m_dirtyBytes)
            m_dirtyBytes = last + 1;
    }
}

void FaxLineDecoder::decodeAvailable(bool atEnd)
{
    // Without more data to come, shorter code words may still be complete: the bits
    // above m_count are 0, and an entry only counts when its length fits.
    const int need = atEnd ? 1 : codes::kDecodeBits;
    // The hot state lives in locals; members are written back around every EOL, where
    // the sink may look at nothing but the line, and on leaving.
    std::uint64_t bits = m_bits;
    int count = m_count;
    int colour = m_colour;
    while (!m_ended && count >= need) {
        if (m_state == State::Code) {
            codes::DecodeEntry e = m_primary[colour][bits & kPrimaryMask];
            if (e.kind == codes::Kind::Long)
                e = m_tables[colour][bits & kIndexMask];
            if (e.length > count)
                break; // incomplete code word at the end of the data
            bits >>= e.length;
            count -= e.length;
            if (e.kind == codes::Kind::Terminating || e.kind == codes::Kind::MakeUp) {
                addRun(e.run, colour == codes::kBlack);
                if (e.kind == codes::Kind::Terminating)
                    colour ^= 1;
                continue;
            }
            if (e.kind == codes::Kind::Bad) {
                ++m_counts.badCodes;
                m_state = State::SkipOnes;
                continue;
            }
            if (e.kind == codes::Kind::Fill)
                m_state = State::Fill;
            else {
                m_bits = bits;
                m_count = count;
                endOfLine();
                colour = codes::kWhite;
                continue;
            }
        }
        if (m_state == State::Fill) {
            const int zeros = bits ? std::countr_zero(bits) : 64;
            if (zeros >= count) {
                bits = 0;
                count = 0;
                break;
            }
            bits = zeros + 1 >= 64 ? 0 : bits >> (zeros + 1);
            count -= zeros + 1;
            m_state = State::Code;
            m_bits = bits;
            m_count = count;
            endOfLine();
            colour = codes::kWhite;
            continue;
        }
        // SkipOnes: after a bad code, 1 bits up to the next 0 are passed over.
        const int ones = std::countr_one(bits);
        if (ones >= count) {
            bits = 0;
            count = 0;
            break;
        }
        bits >>= ones;
        count -= ones;
        m_state = State::Code;
    }
    m_bits = bits;
    m_count = count;
    m_colour = colour;
}

void FaxLineDecoder::endOfLine()
{
    if (m_pos == kStandardWidth || m_pos == kWideWidth) {
        ++m_counts.linesDelivered;
        if (m_sink && !m_sink(std::span<const std::uint8_t>(m_line.data(), std::size_t(m_pos / 8)), m_pos)) {
            m_stopped = true;
            m_ended = true;
        }
    } else if (m_pos > 0) {
        ++m_counts.linesDropped;
    }
    std::memset(m_line.data(), 0, std::size_t(m_dirtyBytes));
    m_dirtyBytes = 0;
    m_pos = 0;
    m_colour = codes::kWhite;
    m_seenEol = true;
    if (++m_eolsWithoutRun >= kEolsForPageEnd) {
        m_endOfPage = true;
        m_ended = true;
    }
}

} // namespace tollvane::fax
