// telephony.ini is written by hand: any bytes must parse without harm.
#include "line/service/ProviderRegistry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto sections = tollvane::line::parseTelephonyIni(text, QStringLiteral("/home"));
    for (const auto &section : sections)
        if (section.provider != section.provider.toLower())
            __builtin_trap();
    return 0;
}
