#include "fax/FaxTextStrip.h"
#include "fax/FaxTextInput.h"
#include "platform/Fonts.h"

#include <QFont>

#include <gtest/gtest.h>

#include <vector>

using namespace tollvane::fax;

namespace {

std::vector<std::uint8_t> rows(const TextStrip &strip)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < strip.height(); ++y)
        out.insert(out.end(), strip.row(y), strip.row(y) + strip.rowBytes());
    return out;
}

QFont font(const QString &family, qreal points, int pixels = 0, bool italic = false,
           QFont::HintingPreference hinting = QFont::PreferDefaultHinting)
{
    QFont f(family);
    f.setHintingPreference(hinting);
    if (pixels > 0)
        f.setPixelSize(pixels);
    else
        f.setPointSizeF(points);
    f.setItalic(italic);
    return f;
}

} // namespace

// Lines drawn character by character from kept masks come out exactly as Qt draws the
// whole line, in the converter's default font, the layout's 宋体, a slanted serif whose
// letters reach past their neighbours and an unhinted face; lines the masks cannot draw
// faithfully are left to Qt.
TEST(TextStrip, MasksDrawLinesAsQtDrawsThemAndRefuseWhatNeedsShaping)
{
    tollvane::fonts::installSubstitutions();
    struct Case {
        const char *name;
        QString text;
        bool byMasks;
    };
    const Case cases[] = {
        {"latin", QStringLiteral("the quick brown fox jumps over the lazy dog, AV Wa To 12,345.67"), true},
        {"cjk", QStringLiteral("传真文件格式转换成功，请查收。"), true},
        {"mixed", QStringLiteral("Tollvane 传真 fax：第 3 页（共 12 页）— “引号” ÀÉÎÕÜ ß Ελληνικά Русский"),
         true},
        // A punctuation mark the Latin face lacks, in a Latin run and in a Han run, and
        // spaces before the first letter (they belong to its run).
        {"common", QStringLiteral("abc，def 中文，ghi"), true},
        {"leading", QStringLiteral("    中文 then latin"), true},
        {"tabs", expandTextLine(QStringLiteral("a\tbc\tdef\t中\t文"), 4), true},
        {"missing", QStringLiteral("snow ☃ man ℵ ∑"), true},
        {"edge", QString(255, QLatin1Char('W')), true},
        {"start", QStringLiteral("jjj ƒ j"), true},
        {"combining", QStringLiteral("cafe\u0301 n\u0303"), false},
        {"hebrew", QStringLiteral("mixed עברית"), false},
        {"astral", QStringLiteral("astral \U00020000 char"), false},
        {"joiner", QStringLiteral("a\u200db"), false},
    };
    const QFont fonts[] = {
        font(QStringLiteral("MS Sans Serif"), 8),
        font(QStringLiteral("宋体"), 0, 12),
        font(QStringLiteral("Times New Roman"), 11, 0, true),
        // Unhinted glyphs differ with the fraction of a pixel they are drawn at.
        font(QStringLiteral("MS Sans Serif"), 8, 0, false, QFont::PreferNoHinting),
    };
    for (const QFont &f : fonts) {
        // As the converter sets it up with a margin of 50: 1678 pixels, 840 shown.
        TextStrip strip(f, 1678, 840);
        for (const Case &c : cases) {
            SCOPED_TRACE(f.family().toStdString() + " " + c.name);
            strip.drawWhole(c.text);
            const auto whole = rows(strip);
            EXPECT_FALSE(strip.blank());
            ASSERT_EQ(strip.drawByMasks(c.text), c.byMasks);
            if (c.byMasks) {
                EXPECT_EQ(rows(strip), whole);
            }
            strip.draw(c.text);
            EXPECT_EQ(rows(strip), whole);
        }
    }
}

// A strip narrower than its kept bytes keeps no pixel past its edge, either way.
TEST(TextStrip, NothingIsDrawnPastANarrowStrip)
{
    tollvane::fonts::installSubstitutions();
    TextStrip strip(font(QStringLiteral("MS Sans Serif"), 8), 13, 16);
    const QString text = QStringLiteral("WWWW");
    strip.drawWhole(text);
    const auto whole = rows(strip);
    ASSERT_TRUE(strip.drawByMasks(text));
    EXPECT_EQ(rows(strip), whole);
    for (int y = 0; y < strip.height(); ++y)
        EXPECT_EQ(strip.row(y)[1] & 0x07, 0) << y;
    strip.draw(QStringLiteral("   "));
    EXPECT_TRUE(strip.blank());
}
