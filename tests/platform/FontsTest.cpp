#include "platform/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace tollvane::fonts {
namespace {

TEST(FontsTest, SongNamesResolveToTheShippedFace)
{
    installSubstitutions();
    installSubstitutions(); // twice changes nothing
    const QString song = QString::fromLatin1(kSongFamily);
    for (const QString &alias : songAliases()) {
        // Qt keeps substitution names in lower case; family names match case-insensitively.
        EXPECT_EQ(QFont::substitutes(alias).size(), 1) << alias.toStdString();
        EXPECT_EQ(QFont::substitute(alias).compare(song, Qt::CaseInsensitive), 0) << alias.toStdString();
    }
    // The face itself must be installed (fonts-arphic-uming), or the mapping is empty.
    ASSERT_TRUE(QFontDatabase::hasFamily(song));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("宋体"), 12)).family(), song);
}

} // namespace
} // namespace tollvane::fonts
