#include "platform/Fonts.h"

#include <QFont>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <thread>

namespace tollvane::fonts {

QStringList songAliases()
{
    return {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun")};
}

void warmUpFontConfiguration()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // Fontconfig makes its configuration current atomically: if Qt asks before this
    // thread is done, both read it and one result is kept, so nothing can go wrong, only
    // the head start is lost.
    std::thread([] { FcInit(); }).detach();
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
