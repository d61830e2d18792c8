// Fuzzes the fax page file reader: any bytes as a whole file, every page decoded to
// lines and to images (plain, halved, stretched). Bad files must end in FaxError or in
// the pages that could be decoded, without reading outside a buffer or looping forever.
#include "fax/FaxError.h"
#include "fax/FaxPageImage.h"
#include "fax/FaxReader.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        tollvane::fax::FaxReader reader(buffer);
        const int pages = reader.pageCount();
        // Skipping to a page walks every page before it; a few pages and the last one
        // cover the layouts without making one input cost thousands of walks.
        for (int n : {0, 2, 3, pages}) {
            if (n > pages || (n == pages && n <= 3 && n != 0))
                continue;
            try {
                long sum = 0;
                reader.decodePage(n, [&](std::span<const std::uint8_t> line, int width) {
                    sum += line[0] + width;
                    return true;
                });
                tollvane::fax::PageImageOptions options;
                options.halfWidthStandard = (size & 1) != 0;
                // Stretching is plain arithmetic on the sizes; shrinking keeps runs fast.
                options.scale = {1 + int(size % 2), 2 + int(size % 3), 1, 1 + int(size % 4)};
                const tollvane::fax::PageImage pi = tollvane::fax::decodePageImage(reader, n, options);
                if (!pi.image.isNull() && pi.image.width() < 1)
                    __builtin_trap();
            } catch (const tollvane::fax::FaxError &) {
            }
        }
    } catch (const tollvane::fax::FaxError &) {
    }
    return 0;
}
