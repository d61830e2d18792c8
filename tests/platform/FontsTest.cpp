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

TEST(FontsTest, WindowsNamesResolveToInstalledFacesOfTheirKind)
{
    installSubstitutions();
    for (const FontSubstitution &s : windowsSubstitutions()) {
        const QString name = QString::fromUtf8(s.windowsName);
        const QString face = QString::fromUtf8(s.face);
        // Each face comes with a package of scripts/deps; a missing one would fall back
        // to whatever fontconfig picks.
        ASSERT_TRUE(QFontDatabase::hasFamily(face)) << s.face;
        EXPECT_EQ(QFontInfo(QFont(name, 12)).family(), face) << s.windowsName;
    }
    EXPECT_TRUE(QFontInfo(QFont(QStringLiteral("Courier New"), 12)).fixedPitch());
}

} // namespace
} // namespace tollvane::fonts
