#include "platform/Fonts.h"

#include <QFont>

namespace tollvane::fonts {

QStringList songAliases()
{
    return {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun")};
}

void installSubstitutions()
{
    const QString song = QString::fromLatin1(kSongFamily);
    for (const QString &alias : songAliases()) {
        // Replace, not append: an earlier substitution list for the name must not come first.
        QFont::removeSubstitutions(alias);
        QFont::insertSubstitution(alias, song);
    }
}

} // namespace tollvane::fonts
