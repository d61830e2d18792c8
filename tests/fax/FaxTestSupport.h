#pragma once

#include "fax/FaxCodes.h"
#include "fax/FaxFormat.h"
#include "fax/FaxReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// Helpers that build coded data bit by bit from the typed T.4 code strings, so that
// tests state streams in runs and EOLs rather than in hand-packed bytes.
namespace tollvane::fax::test {

using Line = std::vector<std::uint8_t>;

class StreamBuilder {
public:
    StreamBuilder &bits(const std::string &s)
    {
        for (char c : s)
            bit(c == '1');
        return *this;
    }
    StreamBuilder &eol() { return bits("000000000001"); }
    // The writer's byte-aligned EOL.
    StreamBuilder &alignedEol()
    {
        align();
        return bits("0000000000000001");
    }
    StreamBuilder &code(int colour, int run)
    {
        for (const codes::SourceCode &c : codes::colourCodes(colour))
            if (c.run == run)
                return bits(c.bits);
        for (const codes::SourceCode &c : codes::sharedMakeUpCodes())
            if (c.run == run)
                return bits(c.bits);
        throw std::logic_error("no such code");
    }
    // A whole run: make-up codes as needed, then the terminating code.
    StreamBuilder &run(int colour, int length)
    {
        while (length > 2560 + 63) {
            code(colour, 2560);
            length -= 2560;
        }
        if (length >= 64)
            code(colour, length / 64 * 64);
        return code(colour, length % 64);
    }
    // Runs alternating white/black, starting white.
    StreamBuilder &runs(const std::vector<int> &lengths)
    {
        int colour = codes::kWhite;
        for (int l : lengths) {
            run(colour, l);
            colour ^= 1;
        }
        return *this;
    }
    StreamBuilder &align()
    {
        while (m_count % 8)
            bit(false);
        return *this;
    }
    StreamBuilder &bytes(const QByteArray &b)
    {
        align();
        m_data.append(b);
        m_count += int(b.size()) * 8;
        return *this;
    }
    QByteArray data()
    {
        align();
        return m_data;
    }

private:
    void bit(bool one)
    {
        if (m_count % 8 == 0)
            m_data.append('\0');
        if (one)
            m_data[m_data.size() - 1] = char(std::uint8_t(m_data.back()) | (1u << (m_count % 8)));
        ++m_count;
    }
    QByteArray m_data;
    int m_count = 0;
};

// A fax file with its creation time (after the signature) blanked: two files made of the
// same pages at different moments compare equal.
inline QByteArray withoutCreationTime(QByteArray file)
{
    constexpr qsizetype at = qsizetype(kSignature.size());
    if (file.size() >= at + 4)
        file.replace(at, 4, QByteArray(4, '\0'));
    return file;
}

inline QByteArray endOfPageBytes()
{
    return QByteArray(reinterpret_cast<const char *>(kEndOfPage.data()), int(kEndOfPage.size()));
}

inline QByteArray record(const QByteArray &body)
{
    QByteArray r(2, '\0');
    r[0] = char(body.size() & 0xFF);
    r[1] = char(body.size() >> 8);
    return r + body;
}

// A file of the given pages, each (flags, data) with the data already laid out.
inline QByteArray faxFile(const std::vector<std::pair<std::uint16_t, QByteArray>> &pages)
{
    FaxFileHeader h;
    h.pageCount = std::uint16_t(pages.size());
    QByteArray out = h.serialize();
    for (const auto &[flags, data] : pages) {
        FaxPageHeader ph{std::uint32_t(data.size()), flags};
        out += ph.serialize() + data;
    }
    return out;
}

struct Decoded {
    std::vector<Line> lines;
    std::vector<int> widths;
    PageDecodeResult result;
};

inline Decoded decodeBytes(const QByteArray &file, int page = 1)
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    FaxReader reader(buffer);
    Decoded d;
    d.result = reader.decodePage(page, [&](std::span<const std::uint8_t> line, int width) {
        d.lines.emplace_back(line.begin(), line.end());
        d.widths.push_back(width);
        return true;
    });
    return d;
}

// A 1728-pixel line with the given pixel ranges [from, to) black.
inline Line lineWith(const std::vector<std::pair<int, int>> &black, int width = kStandardWidth)
{
    Line l(std::size_t(width / 8), 0);
    for (auto [from, to] : black)
        for (int x = from; x < to; ++x)
            l[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    return l;
}

inline bool pixel(const Line &l, int x)
{
    return l[std::size_t(x / 8)] & (0x80 >> (x % 8));
}

// Lines of pseudo-random runs (a fixed generator, the same on every machine).
inline std::vector<Line> randomLines(int count, unsigned seed, int meanRun, int width = kStandardWidth)
{
    std::vector<Line> lines;
    unsigned state = seed;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFF;
    };
    for (int i = 0; i < count; ++i) {
        Line l(std::size_t(width / 8), 0);
        int x = 0;
        bool black = next() & 1;
        while (x < width) {
            const int run = 1 + int(next() % unsigned(2 * meanRun));
            if (black)
                for (int k = x; k < std::min(width, x + run); ++k)
                    l[std::size_t(k / 8)] |= std::uint8_t(0x80 >> (k % 8));
            x += run;
            black = !black;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace tollvane::fax::test

namespace tollvane::fax::test {

// The code words of one coded line record, read back by matching the typed code strings
// bit by bit: (colour, run) for each, after the leading EOL and up to the closing fill.
struct CodedWord {
    int colour;
    int run;
    bool operator==(const CodedWord &) const = default;
};

inline std::vector<CodedWord> codedWords(std::span<const std::uint8_t> bytes, int *endBit = nullptr)
{
    const int total = int(bytes.size()) * 8;
    auto bitAt = [&](int i) { return (bytes[std::size_t(i / 8)] >> (i % 8)) & 1; };
    auto matches = [&](int pos, const char *s) {
        for (int k = 0; s[k]; ++k)
            if (pos + k >= total || bitAt(pos + k) != (s[k] == '1'))
                return false;
        return true;
    };
    int pos = 0;
    if (!matches(0, "0000000000000001"))
        throw std::logic_error("line does not start with 00 80");
    pos = 16;
    std::vector<CodedWord> out;
    int colour = codes::kWhite;
    for (;;) {
        bool restZero = true;
        for (int i = pos; i < total; ++i)
            restZero = restZero && !bitAt(i);
        if (restZero) {
            if (endBit)
                *endBit = pos;
            return out;
        }
        bool found = false;
        auto tryList = [&](std::span<const codes::SourceCode> list) {
            for (const codes::SourceCode &c : list)
                if (!found && matches(pos, c.bits)) {
                    out.push_back({colour, c.run});
                    pos += int(std::strlen(c.bits));
                    if (c.run < 64)
                        colour ^= 1;
                    found = true;
                }
        };
        tryList(codes::colourCodes(colour));
        tryList(codes::sharedMakeUpCodes());
        if (!found)
            throw std::logic_error("undecodable bits in coded line");
    }
}

// The runs (colour, total length) a coded line describes, make-up and terminating merged.
inline std::vector<CodedWord> codedRuns(std::span<const std::uint8_t> bytes)
{
    std::vector<CodedWord> runs;
    int acc = 0;
    for (const CodedWord &w : codedWords(bytes)) {
        acc += w.run;
        if (w.run < 64) {
            runs.push_back({w.colour, acc});
            acc = 0;
        }
    }
    return runs;
}

} // namespace tollvane::fax::test
