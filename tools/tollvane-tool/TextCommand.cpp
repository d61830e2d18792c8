#include "Commands.h"

#include "fax/FaxConverter.h"
#include "fax/FaxError.h"
#include "fax/FaxTextLayout.h"
#include "platform/Fonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace tollvane::tool {

namespace {
constexpr char kUsage[] =
    "usage: tollvane-tool text-to-fax [--margin N] [--top N] [--lines N] [--font FAMILY] [--size PT] "
    "IN.txt OUT.fax\n";

int usageError(const char *why = nullptr)
{
    if (why)
        std::fprintf(stderr, "tollvane-tool: %s\n", why);
    std::fputs(kUsage, stderr);
    return 2;
}
} // namespace

// A text file into a fax page file, laid out and drawn as the conversion window does:
// the same layout buffer, the same converter input, the window's settings by default.
int textToFax(const QStringList &args)
{
    fax::FaxConverter converter;
    converter.InputDocumentType = fax::idTextEx;
    converter.yield = [] {};
    fax::TextLayoutBuffer layout;
    std::optional<QString> family;
    std::optional<double> points;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--margin") || a == QLatin1String("--top") || a == QLatin1String("--lines")) {
            if (i + 1 >= args.size())
                return usageError("a number is missing");
            bool ok = false;
            const int v = args[++i].toInt(&ok);
            if (!ok)
                return usageError("not a whole number");
            if (a == QLatin1String("--margin"))
                converter.settings.LeftMargin = v;
            else if (a == QLatin1String("--top"))
                converter.settings.TopMargin = v;
            else
                converter.settings.LinesPerPage = v;
        } else if (a == QLatin1String("--font")) {
            if (i + 1 >= args.size())
                return usageError("a font family is missing");
            family = args[++i];
        } else if (a == QLatin1String("--size")) {
            bool ok = false;
            const double v = i + 1 < args.size() ? args[++i].toDouble(&ok) : 0;
            if (!ok || v <= 0 || v > 1000)
                return usageError("the size is not a point size");
            points = v;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError();
        } else {
            files << a;
        }
    }
    if (files.size() != 2)
        return usageError();
    fonts::installSubstitutions(); // the faces the program draws Windows font names with
    if (family || points) {
        // As the window's "字体": one font for both, the font dialog's first choice
        // (MS Sans Serif, 8 pt) where the command names none.
        QFont chosen(family.value_or(QStringLiteral("MS Sans Serif")));
        chosen.setPointSizeF(points.value_or(8));
        converter.EnhFont = chosen;
        layout.font = chosen;
    }
    try {
        layout.LoadFromFile(files[0]);
        // The intermediate files live apart from the caller's, and the result is put in
        // place only when complete.
        QTemporaryDir work;
        if (!work.isValid())
            throw fax::FaxError(fax::FaxErrorKind::FileSystem,
                                QStringLiteral("no temporary folder: %1").arg(work.errorString()));
        const QString laidOut = work.filePath(QStringLiteral("tmp.cz"));
        layout.WriteLines(laidOut);
        converter.SetDocumentFile(laidOut);
        converter.OutFileName = work.filePath(QStringLiteral("tmp.fax"));
        int pages = 0;
        converter.OnStatus = [&pages](const fax::ConverterStatus &status, bool &) {
            pages = status.pagesConverted;
        };
        converter.ConvertDocument();
        QFile::remove(files[1]);
        if (!QFile::rename(converter.OutFileName, files[1]))
            throw fax::FaxError(fax::FaxErrorKind::FileSystem,
                                files[1] + QStringLiteral(": cannot be written"));
        std::printf("pages %d\n", pages);
        return 0;
    } catch (const fax::FaxError &e) {
        std::fprintf(stderr, "tollvane-tool: %s\n", qPrintable(e.message()));
    }
    return 1;
}

} // namespace tollvane::tool
