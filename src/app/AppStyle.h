#pragma once

// The program's widget style: the desktop's own, except that toolbar buttons are a little
// narrower (so the main window's thirteen fit its width) and the toolbar's overflow
// arrows are drawn here: the stock ones are image files whose loading makes Qt look
// through every image-format plugin, a noticeable part of the start-up for two arrows.
namespace tollvane::app {

// Wraps the application's style once; later calls do nothing. Needs a QApplication.
void installAppStyle();

} // namespace tollvane::app
