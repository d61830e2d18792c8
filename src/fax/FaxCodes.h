#pragma once

#include <cstdint>
#include <span>

// The run-length code words of T.4 one-dimensional (Modified Huffman) coding.
// They are typed once, as bit strings, in FaxCodes.cpp; the encoder's lookup and the
// decoder's tables are both built from that one list on first use.
namespace tollvane::fax::codes {

constexpr int kWhite = 0;
constexpr int kBlack = 1;

// One code word as written in the T.4 tables: the run and the bits in transmission order.
struct SourceCode {
    std::uint16_t run;
    const char *bits;
};

// The typed tables: each colour's terminating (0-63) and make-up (64-1728) codes, and the
// extended make-up codes 1792-2560 that both colours share.
std::span<const SourceCode> colourCodes(int colour);
std::span<const SourceCode> sharedMakeUpCodes();

// A code word ready for an LSB-first stream: its first bit in bit 0 of `bits`.
struct CodeWord {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;
};

constexpr int kLargestMakeUp = 2560;

// The same as arrays: 64 terminating codes, and make-up codes indexed by run / 64 (1..40).
const CodeWord *terminatingCodes(int colour);
const CodeWord *makeUpCodes(int colour);
const CodeWord &terminatingCode(int colour, int run); // run 0..63
const CodeWord &makeUpCode(int colour, int run);      // run a multiple of 64, 64..2560
constexpr CodeWord kEol{0x800, 12};                   // eleven 0 bits and a 1

// Decoding: one table per colour indexed by the next kDecodeBits bits of the stream
// (first bit in bit 0). Every index resolves to exactly what walking the code tree bit
// by bit gives: a code word, an EOL (eleven or more 0 bits and a 1), a run of eleven
// 0 bits that has not met its 1 yet (fill), or a pattern that leads nowhere (bad)
// together with the number of bits that walk consumed.
constexpr int kDecodeBits = 13;

enum class Kind : std::uint8_t { Terminating, MakeUp, Eol, Fill, Bad, Long };

struct DecodeEntry {
    std::uint16_t run = 0;
    std::uint8_t length = 0; // bits consumed
    Kind kind = Kind::Bad;
};

const DecodeEntry *decodeTable(int colour); // 1 << kDecodeBits entries

// A small first-level table, indexed by the next kPrimaryBits bits: the entry of the full
// table wherever the walk ends within those bits, else Kind::Long (look in the full
// table). Most code words are short, and this table stays in the fastest cache.
constexpr int kPrimaryBits = 9;
const DecodeEntry *primaryTable(int colour); // 1 << kPrimaryBits entries

} // namespace tollvane::fax::codes
