#pragma once

class QWidget;

// A window whose frame has a title bar and nothing else: no system menu, no minimise,
// maximise or close box. Qt asks an X11 window manager for that through the Motif hints
// only by withholding the functions and leaving the decorations to the manager, which
// then draws every button; here the decorations are stated as well (title and border).
// Managers that honour them per button draw a bare title bar. Openbox takes the
// decorations only as a whole (title bar or none) and keeps its buttons.
namespace tollvane::ui {

// Call before the window is first shown; without an X11 display nothing happens.
void showTitleBarOnly(QWidget *window);

} // namespace tollvane::ui
