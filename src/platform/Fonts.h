#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The program's texts and fax pages name the Song typeface by its Windows names. They are
// mapped once, at start, to the Song/Ming face the program ships with (fonts-arphic-uming),
// so the result never depends on what fontconfig would pick as a fallback.
namespace tollvane::fonts {

inline constexpr char kSongFamily[] = "AR PL UMing CN";

// "宋体", "新宋体" and "SimSun".
QStringList songAliases();

// The other Windows faces that windows and fax project files name, each with the
// installed face of its kind that draws it: MS Sans Serif and Arial as Liberation Sans,
// Times New Roman as Liberation Serif, Courier New as Liberation Mono, 黑体 as WenQuanYi
// Zen Hei, 楷体 as AR PL UKai CN. Debian has no FangSong face for simplified Chinese;
// 仿宋 takes the Song face, its nearest kin. Fonts keep their Windows names (a project
// file is written back under the name it was read with); only the drawing is mapped.
struct FontSubstitution {
    const char *windowsName; // UTF-8
    const char *face;
};
const std::vector<FontSubstitution> &windowsSubstitutions();

// Starts reading the system's font configuration on a thread beside the caller, on another
// processor (platform/ThreadBeside.h). The first text the program measures needs it, and
// reading it (dozens of configuration files and the font caches) takes about as long as
// everything else the program does before it builds its main window; started first thing
// in main, it runs beside that. Needs nothing of Qt; calling it again does nothing.
void warmUpFontConfiguration();
// Waits until that reading is done (at once when it was never started). Called before the
// first text is measured.
void awaitFontConfiguration();

// The application font: the Song face at the desktop's size, drawn without hinting. The
// Song face carries no hinting instructions, so FreeType would run its auto-hinter on every
// glyph of every caption before the first window could show: that cost more than building
// the whole main window, for a difference at these sizes that is hard to see (Qt does the
// same on high-density screens). Needs a QGuiApplication.
void useUnhintedText();

// Installs the Song aliases and the Windows substitutions (QFont::insertSubstitution).
// Needs a QGuiApplication.
void installSubstitutions();

} // namespace tollvane::fonts
