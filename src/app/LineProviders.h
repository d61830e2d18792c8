#pragma once

// Registers the line providers this program is built with, so that "telephony.ini"
// can name them (and the simulated line is there without one). Call once at start,
// before the first line device is made.
namespace tollvane::app {

void registerLineProviders();

} // namespace tollvane::app
