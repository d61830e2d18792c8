#pragma once

// Registers the line providers this program is built with, so that "telephony.ini"
// can name them (and the simulated line is there without one), and starts the
// telephony service. Call once at start, in the home folder, before the first line
// device is made.
namespace tollvane::app {

void registerLineProviders();

} // namespace tollvane::app
