// A control-socket client can send anything: every line must parse into a request
// or an error, never crash or read outside the line.
#include "line/sim/ControlProtocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)tollvane::line::sim::control::parseRequest(line);
    return 0;
}
