#pragma once

#include <QString>
#include <QStringList>

// The program's texts and fax pages name the Song typeface by its Windows names. They are
// mapped once, at start, to the Song/Ming face the program ships with (fonts-arphic-uming),
// so the result never depends on what fontconfig would pick as a fallback.
namespace tollvane::fonts {

inline constexpr char kSongFamily[] = "AR PL UMing CN";

// "宋体", "新宋体" and "SimSun".
QStringList songAliases();

// Starts reading the system's font configuration on a thread of its own. The first text
// the program measures needs it, and reading it (dozens of configuration files and the
// font caches) takes longer than everything else the program does before its window
// shows; started first thing in main, it is done by the time the window is built. Needs
// nothing of Qt; calling it again does nothing.
void warmUpFontConfiguration();

// Installs the substitutions (QFont::insertSubstitution). Needs a QGuiApplication.
void installSubstitutions();

} // namespace tollvane::fonts
