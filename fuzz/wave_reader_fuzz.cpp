// Feeds arbitrary bytes to the wave reader and the conversion: every input must be
// refused with an error or converted, without reading outside the file or leaving
// a temporary file behind.
#include "voiceconv/MMWave.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tollvane::voiceconv;
    // The one reader fuzzed through a real file, as the program opens it; a memory file
    // system keeps the file's creation and the converted copy cheap.
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString dir = base + QStringLiteral("/tollvane-fuzz-wave-%1").arg(getpid());
        QDir().mkpath(dir);
        return dir;
    }();
    const QString source = folder + QStringLiteral("/in.wav");
    const QString target = folder + QStringLiteral("/out.wav");
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    const WaveFormatRecord format = LineVoiceFormat();
    TMMWaveFile file;
    try {
        file.Wave().open(source);
        file.Wave().ConvertWaveFile(target, &format, file.InputBufferSize());
    } catch (const EMMWaveError &) {
    }
    if (QDir(folder).entryList({QStringLiteral("*.TMP")}, QDir::Files).size() != 0)
        std::abort(); // a temporary file survived
    return 0;
}
