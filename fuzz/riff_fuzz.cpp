// Wave files come from anywhere: walking any bytes as RIFF chunks must end in data or a
// RiffError, never a read outside the file.
#include "platform/Riff.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
QString scratchPath()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_riff_%1.wav").arg(getpid());
    return path;
}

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
    {
        QFile out(scratchPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        RiffFile f(scratchPath(), RiffFile::Mode::Read);
        walk(f, 0);
    } catch (const RiffError &) {
    }
    try {
        // The way the wave readers look into a file.
        RiffFile f(scratchPath(), RiffFile::Mode::Read);
        f.descendForm(riff::kRiff, FourCC("WAVE"));
        f.descend(FourCC("fmt "));
        f.readAll();
        f.ascend();
        const Chunk d = f.descend(FourCC("data"));
        char buffer[512];
        qint64 total = 0;
        for (qint64 n; (n = f.read(buffer, sizeof buffer)) > 0;)
            total += n;
        if (total != d.size)
            std::abort();
    } catch (const RiffError &) {
    }
    return 0;
}
