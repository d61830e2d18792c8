#pragma once

#include <QString>
#include <QStringList>

// The machine's serial ports as the program numbers them: port N is entry N-1 of this
// list. Built-in ports (ttyS), USB adapters (ttyUSB) and USB modems (ttyACM), each kind
// in numeric order, so the numbering stays the same from run to run.
namespace tollvane::line {

constexpr int kMaxSerialPorts = 50;

// Device paths below `devRoot` (normally "/dev"), at most kMaxSerialPorts.
QStringList serialPortDevices(const QString &devRoot = QStringLiteral("/dev"));

// Whether the device can be opened for reading and writing right now.
bool canOpenSerialPort(const QString &path);

} // namespace tollvane::line
