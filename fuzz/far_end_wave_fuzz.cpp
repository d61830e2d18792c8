// The far end's wave files come from the user: any bytes must decode or be refused.
#include "line/sim/LineWave.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)tollvane::line::sim::decodeLineWave(bytes);
    return 0;
}
