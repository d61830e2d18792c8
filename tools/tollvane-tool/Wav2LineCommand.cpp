#include "Commands.h"

#include "voiceconv/MMWave.h"

#include <QFileInfo>

#include <cstdio>

namespace tollvane::tool {

int wav2line(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tollvane-tool wav2line SRC.wav DST.wav\n");
        return 2;
    }
    using namespace tollvane::voiceconv;
    const WaveFormatRecord format = LineVoiceFormat();
    TMMWaveFile file;
    try {
        if (!QFileInfo(args[0]).isFile())
            throw EMMWaveError(QStringLiteral("%1: no such file").arg(args[0]));
        file.Wave().open(args[0]);
        file.Wave().ConvertWaveFile(args[1], &format, file.InputBufferSize());
    } catch (const EMMWaveError &e) {
        std::fprintf(stderr, "tollvane-tool: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

} // namespace tollvane::tool
