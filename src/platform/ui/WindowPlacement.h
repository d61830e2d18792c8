#pragma once

class QWidget;

// Where a window opens: centred on its owner (the program's main window, or the screen
// when it has none) the first time it is shown, and where it was (moved there by the
// user or not) every time after.
//
// Centring again at every showing drifts under X11 window managers: a window that was
// on the screen has a frame, one being mapped again has none yet, and the move made
// while it maps lands the client where the frame was, a title bar lower each time.
namespace tollvane::ui {

// `owner` may be null (the screen) and must outlive the window otherwise.
void centreOnFirstShow(QWidget *window, QWidget *owner);

// Keeps `window` above the window of `owner` and only above it, as the window manager
// keeps a window that is transient for another: above the program's windows, not above
// every application's. Qt tells an X11 window manager whose window a window is only for
// dialog-type windows, so a plain window becomes one, keeping its title-bar buttons.
// Call before the window is first shown.
void stayAboveOwner(QWidget *window, QWidget *owner);

} // namespace tollvane::ui
