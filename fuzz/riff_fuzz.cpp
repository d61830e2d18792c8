// Wave files come from anywhere: walking any bytes as RIFF chunks must end in data or a
// RiffError, never a read outside the file. The bytes are read from memory: the chunk
// walk is the same over a file, and a file per input would spend the run in the kernel
// (the wave reader's target goes through a real file).
#include "platform/Riff.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {
void walk(tollvane::RiffFile &f, int depth)
{
    while (!f.atEnd()) {
        const tollvane::Chunk c = f.descend();
        if (c.isForm() && depth < 8) {
            walk(f, depth + 1);
        } else {
            const QByteArray bytes = f.readAll();
            if (bytes.size() > static_cast<qsizetype>(c.size))
                std::abort();
        }
        f.ascend();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tollvane;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        RiffFile f(buffer);
        walk(f, 0);
    } catch (const RiffError &) {
    }
    try {
        // The way the wave readers look into a file.
        buffer.seek(0);
        RiffFile f(buffer);
        f.descendForm(riff::kRiff, FourCC("WAVE"));
        f.descend(FourCC("fmt "));
        f.readAll();
        f.ascend();
        const Chunk d = f.descend(FourCC("data"));
        char chunkBytes[512];
        qint64 total = 0;
        for (qint64 n; (n = f.read(chunkBytes, sizeof chunkBytes)) > 0;)
            total += n;
        if (total != d.size)
            std::abort();
    } catch (const RiffError &) {
    }
    return 0;
}
