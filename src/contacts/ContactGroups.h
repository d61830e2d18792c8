#pragma once

#include "platform/SettingsKeys.h"

#include <QString>
#include <QStringList>

// The contact groups: section `depart` of the settings file, keys "part0",
// "part1", ... each holding one group name, in display order. Contacts refer to a
// group by its name alone; nothing here touches the contact file.
namespace tollvane::contacts {

// The settings file. The program's folder is its current folder, so the bare name
// addresses it there; callers that know better pass their own path.
// The names are the settings file's own (platform/SettingsKeys.h).
inline const QString kSettingsFileName = settings::kFileName;
inline const QString kGroupSection = settings::kDepart;
// The value a group key that should be there but is not reads as.
inline const QString kDefaultGroupName = settings::defaultGroupName();

// The key of the group at `index`: "part" followed by the index in decimal.
QString groupKey(int index);

// n = the number of keys present in the section; then the values of part0 to
// part(n-1) read by name, each "我的朋友" when missing. So a section holding only
// part0 and part2 gives two groups, the second "我的朋友", and part2 is not read.
// A missing file or section gives no groups.
QStringList ReadContactGroups(const QString &settingsPath = kSettingsFileName);

// Erases the whole section and writes part0 ... part(n-1) with `groups` in order;
// other sections stay as they were. An empty list leaves no section. Throws
// tollvane::ProfileError when the settings file cannot be written.
void WriteContactGroups(const QStringList &groups, const QString &settingsPath = kSettingsFileName);

} // namespace tollvane::contacts
