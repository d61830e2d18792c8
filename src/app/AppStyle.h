#pragma once

// The program's widget style: the desktop's own, except that the toolbar's overflow
// arrows are drawn here. The stock ones are image files whose loading makes Qt look
// through every image-format plugin, a noticeable part of the start-up for two arrows.
namespace tollvane::app {

// Wraps the application's style once; later calls do nothing. Needs a QApplication.
void installAppStyle();

} // namespace tollvane::app
