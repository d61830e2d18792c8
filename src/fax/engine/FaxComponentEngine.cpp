#include "fax/engine/FaxComponentEngine.h"

#include "line/port/TApdComPort.h"
#include "platform/ApdException.h"

namespace tollvane::fax {

namespace {
[[noreturn]] void raisePortNotOpen()
{
    throw EAPDException(ecPortNotOpen, QStringLiteral("Port not open"));
}
} // namespace

void TApdAbstractFax::Engine::cancel()
{
    running = false;
}

void TApdAbstractFax::Engine::portGone()
{
    running = false;
}

void TApdAbstractFax::Engine::startReceive()
{
    // No engine drives the port's data channel yet: refuse as for a closed port rather
    // than pretend that a reception runs.
    raisePortNotOpen();
}

void TApdAbstractFax::Engine::startSend()
{
    raisePortNotOpen();
}

} // namespace tollvane::fax
