#pragma once

#include <QFont>

namespace tollvane::fax {

// A font as it draws on a fax page. When Qt draws or lays out text it takes whatever a
// font leaves unset from the application font, and the program's application font turns
// hinting off for its windows: a page drawn in the program would then differ, pixel for
// pixel, from the same page made by tollvane-tool or in a test. A page font states its
// hinting, so a page is the same wherever it is made.
inline QFont pageFont(QFont font)
{
    font.setHintingPreference(QFont::PreferDefaultHinting);
    return font;
}

} // namespace tollvane::fax
