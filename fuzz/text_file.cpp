// Fuzzes the reading of a text file for a fax: any bytes as the file the conversion
// window is given, judged as text or not, decoded (UTF-8, GBK, UTF-16 by its mark) and
// laid out into the intermediate file. A file must be refused with FaxError or laid out
// into lines each ended by CR LF, holding no other CR, LF or NUL.
#include "fax/FaxError.h"
#include "fax/FaxTextLayout.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *scratch = nullptr;
}

// Qt keeps the fonts fontconfig found for the life of the program, and nothing frees them
// before the leak check at exit runs.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    scratch = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString in = scratch->filePath(QStringLiteral("in.txt"));
    const QString out = scratch->filePath(QStringLiteral("tmp.cz"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    tollvane::fax::TextLayoutBuffer buffer;
    try {
        buffer.LoadFromFile(in);
    } catch (const tollvane::fax::FaxError &) {
        return 0;
    }
    qint64 last = 0;
    const qint64 lines = buffer.WriteLines(out, [&](qint64 laidOut) {
        if (laidOut < last || laidOut > buffer.sizeInBytes())
            __builtin_trap();
        last = laidOut;
    });
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray laidOut = f.readAll();
    if (lines > 0 ? !laidOut.endsWith("\r\n") : !laidOut.isEmpty())
        __builtin_trap();
    if (laidOut.count("\r\n") != lines || laidOut.count('\r') != lines || laidOut.count('\n') != lines ||
        laidOut.contains('\0'))
        __builtin_trap();
    return 0;
}
