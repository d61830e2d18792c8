#include "platform/Gbk.h"

#include <gtest/gtest.h>

namespace tollvane::gbk {
namespace {

struct CodeCase {
    const char *utf8;
    const char *gbkHex;
};

class GbkCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GbkCodes, EncodesAndDecodes)
{
    const QString text = QString::fromUtf8(GetParam().utf8);
    const QByteArray bytes = QByteArray::fromHex(GetParam().gbkHex);
    EXPECT_EQ(encode(text).toHex(), bytes.toHex());
    EXPECT_EQ(decode(bytes), text);
    EXPECT_EQ(byteLength(text), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, GbkCodes,
                         ::testing::Values(CodeCase{"abc", "616263"},
                                           CodeCase{"我的朋友", "ced2b5c4c5f3d3d1"},
                                           CodeCase{"静音", "beb2d2f4"},
                                           CodeCase{"：", "a3ba"},    // full-width colon of time stamps
                                           CodeCase{"😀", "9439fc36"}, // no GBK code: four GB18030 bytes
                                           CodeCase{"", ""}));

TEST(GbkTest, UndecodableBytesBecomeReplacementCharacters)
{
    const QString s = decode(QByteArray("a\xff"
                                        "b\x81",
                                        4));
    EXPECT_TRUE(s.startsWith(u'a'));
    EXPECT_TRUE(s.contains(u'b'));
    EXPECT_TRUE(s.contains(QChar::ReplacementCharacter));
}

struct CutCase {
    const char *hex;
    qsizetype capacity;
    const char *expectedHex;
};

class GbkCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(GbkCut, CutsAtACharacterBoundary)
{
    EXPECT_EQ(cutToCapacity(QByteArray::fromHex(GetParam().hex), GetParam().capacity).toHex(),
              QByteArray(GetParam().expectedHex))
        << GetParam().hex << " / " << GetParam().capacity;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkCut,
    ::testing::Values(CutCase{"61ced262", 2, "61"},           // "a我b": never half of 我
                      CutCase{"61ced262", 3, "61ced2"},       //
                      CutCase{"61ced262", 4, "61ced262"},     // fits whole
                      CutCase{"ced2b5c4", 1, ""},             //
                      CutCase{"619439fc36", 4, "61"},         // a four-byte character stays whole
                      CutCase{"619439fc36", 5, "619439fc36"}, //
                      CutCase{"ff8120ced2", 3, "ff8120"},     // invalid bytes count one each
                      CutCase{"813961", 2, "8139"},           // a cut-short four-byte start: single bytes
                      CutCase{"ced2", 0, ""}, CutCase{"ced2", -1, ""}));

TEST(GbkTest, EncodeCutNeverSplitsACharacter)
{
    const QString text = QStringLiteral("我的朋友");
    for (qsizetype cap = 0; cap <= 9; ++cap) {
        const QByteArray cut = encodeCut(text, cap);
        EXPECT_LE(cut.size(), cap);
        EXPECT_EQ(cut.size(), std::min<qsizetype>(cap / 2 * 2, 8));
        EXPECT_FALSE(decode(cut).contains(QChar::ReplacementCharacter));
    }
}

} // namespace
} // namespace tollvane::gbk
