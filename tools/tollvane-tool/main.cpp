#include "Commands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
struct Command {
    const char *name;
    int (*run)(const QStringList &);
    const char *usage;
};

const Command kCommands[] = {
    {"analyze", tollvane::tool::analyze, "analyze [--incoming] FILE.wav"},
    {"wav2line", tollvane::tool::wav2line, "wav2line SRC.wav DST.wav"},
    {"fax-info", tollvane::tool::faxInfo, "fax-info FILE.fax"},
    {"fax-decode", tollvane::tool::faxDecode, "fax-decode FILE.fax PAGE OUT.pbm"},
    {"fax-encode", tollvane::tool::faxEncode,
     "fax-encode [--margin N] [--top N] [--double-width] [--station TEXT] OUT.fax PAGE.pbm..."},
    {"fax-to-tiff", tollvane::tool::faxToTiff, "fax-to-tiff FILE.fax OUT.tif"},
    {"tiff-to-fax", tollvane::tool::tiffToFax, "tiff-to-fax IN.tif OUT.fax"},
    {"fcp-to-fax", tollvane::tool::fcpToFax, "fcp-to-fax DESIGN.fcp OUT.fax"},
    {"text-to-fax", tollvane::tool::textToFax,
     "text-to-fax [--margin N] [--top N] [--lines N] [--font FAMILY] [--size PT] IN.txt OUT.fax"},
};

// Commands that draw text need fonts, and so a GUI application, though no window.
bool drawsText(int argc, char **argv)
{
    return argc > 1 && (std::strcmp(argv[1], "fcp-to-fax") == 0 || std::strcmp(argv[1], "text-to-fax") == 0);
}

int usage()
{
    std::fprintf(stderr, "usage: tollvane-tool COMMAND ARGS...\ncommands:\n");
    for (const Command &c : kCommands)
        std::fprintf(stderr, "  %s\n", c.usage);
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (drawsText(argc, argv)) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    return usage();
}
