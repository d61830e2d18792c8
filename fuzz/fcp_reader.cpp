// Fuzzes the fax project file reader: any bytes as a whole file, then the accepted
// document written again and read back. A damaged file must end in DesignError, never
// in a read outside the bytes or an allocation its sizes have not been checked for.
#include "fax/design/DesignError.h"
#include "fax/design/FcpFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    using namespace tollvane::fax::design;
    try {
        const FcpDocument doc = readFcp(bytes);
        // Whatever was accepted must survive its own writer.
        const FcpDocument again = readFcp(writeFcp(doc));
        if (again.fields.size() != doc.fields.size() || again.PageWidthPixels != doc.PageWidthPixels)
            __builtin_trap();
    } catch (const DesignError &) {
    }
    return 0;
}
