#include "fax/FaxCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace tollvane::fax::codes;

namespace {

TEST(FaxCodes, EveryRunHasExactlyOneCodePerColour)
{
    for (int colour : {kWhite, kBlack}) {
        std::multiset<int> runs;
        for (const SourceCode &c : colourCodes(colour))
            runs.insert(c.run);
        for (const SourceCode &c : sharedMakeUpCodes())
            runs.insert(c.run);
        std::multiset<int> expected;
        for (int r = 0; r < 64; ++r)
            expected.insert(r);
        for (int r = 64; r <= 2560; r += 64)
            expected.insert(r);
        EXPECT_EQ(runs, expected) << "colour " << colour;
    }
}

// The decode tables against a direct reading of the code strings: for every 13-bit
// window, the one code word that starts it, an EOL or fill after eleven 0 bits, or else a
// bad code ending at the first bit that neither a code word nor the EOL continues with.
TEST(FaxCodes, DecodeTableAcceptsAndRejectsExactlyTheCodeWords)
{
    for (int colour : {kWhite, kBlack}) {
        std::vector<std::string> words;
        std::vector<int> runs;
        for (const SourceCode &c : colourCodes(colour))
            words.push_back(c.bits), runs.push_back(c.run);
        for (const SourceCode &c : sharedMakeUpCodes())
            words.push_back(c.bits), runs.push_back(c.run);
        const DecodeEntry *table = decodeTable(colour);
        for (unsigned index = 0; index < (1u << kDecodeBits); ++index) {
            std::string bits;
            for (int i = 0; i < kDecodeBits; ++i)
                bits += ((index >> i) & 1) ? '1' : '0';
            const DecodeEntry &e = table[index];
            SCOPED_TRACE("colour " + std::to_string(colour) + " bits " + bits);
            if (bits.compare(0, 11, std::string(11, '0')) == 0) {
                EXPECT_EQ(e.kind, bits[11] == '1' ? Kind::Eol : Kind::Fill);
                continue;
            }
            int match = -1;
            for (std::size_t w = 0; w < words.size(); ++w)
                if (bits.compare(0, words[w].size(), words[w]) == 0)
                    match = int(w);
            if (match >= 0) {
                EXPECT_EQ(e.kind, runs[std::size_t(match)] < 64 ? Kind::Terminating : Kind::MakeUp);
                EXPECT_EQ(e.run, runs[std::size_t(match)]);
                EXPECT_EQ(e.length, words[std::size_t(match)].size());
                continue;
            }
            std::size_t dead = 1;
            for (; dead <= bits.size(); ++dead) {
                bool continues = std::string("000000000001").compare(0, dead, bits, 0, dead) == 0;
                for (const std::string &w : words)
                    continues = continues || w.compare(0, dead, bits, 0, dead) == 0;
                if (!continues)
                    break;
            }
            EXPECT_EQ(e.kind, Kind::Bad);
            EXPECT_EQ(e.length, dead);
        }
    }
}

TEST(FaxCodes, FirstLevelTableAgreesWithTheFullOne)
{
    for (int colour : {kWhite, kBlack}) {
        const DecodeEntry *full = decodeTable(colour);
        const DecodeEntry *primary = primaryTable(colour);
        int direct = 0;
        for (unsigned index = 0; index < (1u << kDecodeBits); ++index) {
            const DecodeEntry &p = primary[index & ((1u << kPrimaryBits) - 1)];
            const DecodeEntry &f = full[index];
            if (p.kind == Kind::Long) {
                EXPECT_GT(f.length, kPrimaryBits) << index;
                continue;
            }
            ++direct;
            EXPECT_EQ(p.kind, f.kind) << index;
            EXPECT_EQ(p.run, f.run) << index;
            EXPECT_EQ(p.length, f.length) << index;
        }
        EXPECT_GT(direct, (1 << kDecodeBits) / 2) << "most windows resolve in the first level";
    }
}

TEST(FaxCodes, EncoderCodesAreTheTypedOnesInStreamOrder)
{
    for (int colour : {kWhite, kBlack})
        for (const SourceCode &c : colourCodes(colour)) {
            const CodeWord &w = c.run < 64 ? terminatingCode(colour, c.run) : makeUpCode(colour, c.run);
            ASSERT_EQ(w.length, std::strlen(c.bits));
            for (int i = 0; i < w.length; ++i)
                EXPECT_EQ((w.bits >> i) & 1, c.bits[i] == '1') << c.run;
        }
}

} // namespace
