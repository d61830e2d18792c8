// Settings files are edited by hand and copied between machines: any bytes must read
// without a crash, and a rewrite must still find what it wrote.
#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
QString scratchPath()
{
    // A memory file system keeps the file's open, write and rename cheap.
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path = folder + QStringLiteral("/fuzz_profile_%1.ini").arg(getpid());
    return path;
}

void put(const uint8_t *data, size_t size)
{
    QFile f(scratchPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using tollvane::ProfileFile;
    put(data, size);
    // Written through the real atomic rewrite, but not flushed to disk: what the flush
    // guards is not parsing, and where there is no memory file system it was the run.
    ProfileFile ini(scratchPath(), tollvane::Durability::Buffered);
    const QStringList sections = ini.sections();
    for (const QString &section : sections) {
        for (const QString &key : ini.keys(section)) {
            ini.readString(section, key, QString());
            ini.readInt(section, key, 0);
        }
    }
    ini.readString(QStringLiteral("MODEM"), QStringLiteral("settle"), QStringLiteral("0"));

    ini.writeString(QStringLiteral("MODEM"), QStringLiteral("fuzzkey"), QStringLiteral("v"));
    if (ini.readString(QStringLiteral("MODEM"), QStringLiteral("fuzzkey"), QString()) != QStringLiteral("v"))
        std::abort();
    ini.eraseSection(QStringLiteral("depart"));
    if (ini.hasSection(QStringLiteral("depart")))
        std::abort();
    return 0;
}
