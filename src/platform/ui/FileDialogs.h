#pragma once

class QFileDialog;

// The program's file dialogs are Qt's own (no desktop portal stands behind a plain
// window manager). Two things of that dialog need help:
// - its detail columns open at widths made for Latin text, so Chinese type names and
//   the dates of the user's locale are cut off;
// - a file name confirmed with Enter while the name box's completer list is open
//   closes the dialog under the list; the list is a pop-up window of its own, and one
//   left open would stay on the screen and take the next click. It is closed with the
//   dialog.
namespace tollvane::ui {

// Call once after creating the dialog.
void prepareFileDialog(QFileDialog *dialog);

} // namespace tollvane::ui
