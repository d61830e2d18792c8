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
constexpr int kEolsForPageEnd = 3;
} // namespace

FaxLineDecoder::FaxLineDecoder(LineSink sink) : m_sink(std::move(sink)) {}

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

void FaxLineDecoder::decodeAvailable(bool atEnd)
{
    const codes::DecodeEntry *tables[2] = {codes::decodeTable(codes::kWhite),
                                           codes::decodeTable(codes::kBlack)};
    // Without more data to come, shorter code words may still be complete: the bits
    // above m_count are 0, and an entry only counts when its length fits.
    const int need = atEnd ? 1 : codes::kDecodeBits;
    while (!m_ended && m_count >= need) {
        switch (m_state) {
        case State::SkipOnes: {
            const int ones = std::countr_one(m_bits);
            if (ones >= m_count) {
                consume(m_count);
                return;
            }
            consume(ones);
            m_state = State::Code;
            break;
        }
        case State::Fill: {
            const int zeros = m_bits ? std::countr_zero(m_bits) : 64;
            if (zeros >= m_count) {
                consume(m_count);
                return;
            }
            consume(zeros + 1);
            m_state = State::Code;
            endOfLine();
            break;
        }
        case State::Code: {
            const codes::DecodeEntry e = tables[m_colour][m_bits & kIndexMask];
            if (e.length > m_count)
                return; // incomplete code word at the end of the data
            consume(e.length);
            switch (e.kind) {
            case codes::Kind::Terminating:
                addRun(e.run, m_colour == codes::kBlack);
                m_colour ^= 1;
                break;
            case codes::Kind::MakeUp:
                addRun(e.run, m_colour == codes::kBlack);
                break;
            case codes::Kind::Eol:
                endOfLine();
                break;
            case codes::Kind::Fill:
                m_state = State::Fill;
                break;
            case codes::Kind::Bad:
                ++m_counts.badCodes;
                m_state = State::SkipOnes;
                break;
            }
            break;
        }
        }
    }
}

void FaxLineDecoder::addRun(int run, bool black)
{
    m_eolsWithoutRun = 0;
    if (!m_seenEol) {
        ++m_counts.runsBeforeFirstEol;
        return;
    }
    if (m_pos + run > kMaxLinePixels) {
        ++m_counts.runsIgnored;
        return;
    }
    if (black && run > 0) {
        const int end = m_pos + run;
        const int first = m_pos >> 3;
        const int last = (end - 1) >> 3;
        const std::uint8_t head = std::uint8_t(0xFF >> (m_pos & 7));
        const std::uint8_t tail = std::uint8_t(0xFF << (7 - ((end - 1) & 7)));
        if (first == last) {
            m_line[first] |= head & tail;
        } else {
            m_line[first] |= head;
            std::memset(m_line.data() + first + 1, 0xFF, std::size_t(last - first - 1));
            m_line[last] |= tail;
        }
        m_dirtyBytes = std::max(m_dirtyBytes, last + 1);
    }
    m_pos += run;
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
