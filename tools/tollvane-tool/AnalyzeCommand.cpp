#include "Commands.h"

#include "line/analysis/CallProgressAnalyzer.h"
#include "platform/Riff.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtEndian>

#include <cstdio>
#include <vector>

// analyze [--incoming] FILE.wav: runs the call-progress analysis over a recording in the
// line voice format, second by second as the line device does while recording, and
// prints what it hears. Every handler is taken to clear its flags, so the analysis goes
// on to the end of the file instead of stopping at the first silence or busy tone.
namespace tollvane::tool {

namespace {

constexpr int kBits = 16;
constexpr int kRate = 8000;
constexpr int kBlockBytes = kRate * kBits / 8;

int refuse(const QString &text)
{
    std::fprintf(stderr, "tollvane-tool analyze: %s\n", qPrintable(text));
    return 2;
}

struct PcmFormat {
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
};

} // namespace

int analyze(const QStringList &args)
{
    bool incoming = false;
    QString path;
    for (const QString &a : args) {
        if (a == QLatin1String("--incoming") && !incoming)
            incoming = true;
        else if (path.isEmpty() && !a.startsWith(QLatin1String("--")))
            path = a;
        else
            return refuse(QStringLiteral("usage: tollvane-tool analyze [--incoming] FILE.wav"));
    }
    if (path.isEmpty())
        return refuse(QStringLiteral("usage: tollvane-tool analyze [--incoming] FILE.wav"));
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "tollvane-tool analyze: %s: no such file\n", qPrintable(path));
        return 1;
    }

    try {
        RiffFile file(path, RiffFile::Mode::Read);
        PcmFormat format;
        try {
            file.descendForm(riff::kRiff, FourCC("WAVE"));
            file.descend(FourCC("fmt "));
            const QByteArray fmt = file.readAll();
            if (fmt.size() < 16)
                return refuse(QStringLiteral("%1: the wave format record is too short").arg(path));
            const auto *b = reinterpret_cast<const uchar *>(fmt.constData());
            format.tag = qFromLittleEndian<quint16>(b);
            format.channels = qFromLittleEndian<quint16>(b + 2);
            format.rate = qFromLittleEndian<quint32>(b + 4);
            format.bits = qFromLittleEndian<quint16>(b + 14);
            file.ascend();
        } catch (const RiffError &e) {
            return refuse(QStringLiteral("%1 is not a wave file (%2)").arg(path, e.message()));
        }
        if (format.tag != 1 || format.channels != 1 || format.bits != kBits || format.rate != kRate)
            return refuse(
                QStringLiteral("%1 is not in the line voice format (PCM, mono, 16 bits, 8000 samples "
                               "per second): format %2, %3 channel(s), %4 bits, %5 samples per second")
                    .arg(path)
                    .arg(format.tag)
                    .arg(format.channels)
                    .arg(format.bits)
                    .arg(format.rate));
        try {
            file.descend(FourCC("data"));
        } catch (const RiffError &e) {
            return refuse(QStringLiteral("%1 has no wave data (%2)").arg(path, e.message()));
        }

        line::CallProgressAnalyzer analyzer(kBits, kRate);
        int block = 0;
        line::CallProgressAnalyzer::Callbacks cb;
        cb.silence = [&](bool &stop, bool &hangup) {
            std::printf("%d silence\n", block);
            stop = hangup = false;
        };
        cb.busy = [&](bool &stop, bool &hangup) {
            std::printf("%d busy\n", block);
            stop = hangup = false;
        };
        cb.ringback = [&](int &times, bool &stop, bool &hangup) {
            if (times == -1)
                std::printf("%d answer\n", block);
            else
                std::printf("%d ringback %d\n", block, times);
            stop = hangup = false;
        };
        analyzer.setCallbacks(std::move(cb));
        analyzer.reset(!incoming);

        QByteArray bytes(kBlockBytes, Qt::Uninitialized);
        std::vector<std::int16_t> samples(kRate);
        while (true) {
            qint64 got = 0;
            while (got < kBlockBytes) {
                const qint64 n = file.read(bytes.data() + got, kBlockBytes - got);
                if (n <= 0)
                    break;
                got += n;
            }
            if (got < kBlockBytes)
                break; // only full seconds are judged
            const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
            for (int i = 0; i < kRate; ++i)
                samples[i] = qFromLittleEndian<qint16>(b + 2 * i);
            ++block;
            analyzer.analyzeBlock(samples, kBlockBytes);
        }
        std::fflush(stdout);
    } catch (const RiffError &e) {
        std::fprintf(stderr, "tollvane-tool analyze: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace tollvane::tool
