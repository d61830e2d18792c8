#include "contacts/ContactGroups.h"

#include "platform/ProfileFile.h"

namespace tollvane::contacts {

QString groupKey(int index)
{
    return settings::partKey(index);
}

QStringList ReadContactGroups(const QString &settingsPath)
{
    const ProfileFile settings(settingsPath);
    const int n = settings.keyCount(kGroupSection);
    QStringList groups;
    groups.reserve(n);
    for (int i = 0; i < n; ++i)
        groups.append(settings.readString(kGroupSection, groupKey(i), kDefaultGroupName));
    return groups;
}

void WriteContactGroups(const QStringList &groups, const QString &settingsPath)
{
    ProfileFile settings(settingsPath);
    settings.eraseSection(kGroupSection);
    for (int i = 0; i < groups.size(); ++i)
        settings.writeString(kGroupSection, groupKey(i), groups.at(i));
}

} // namespace tollvane::contacts
