#include "Commands.h"

#include "fax/FaxError.h"
#include "fax/design/Design.h"
#include "fax/design/DesignError.h"
#include "fax/design/PageGeneration.h"
#include "platform/Fonts.h"

#include <QFile>

#include <cstdio>

namespace tollvane::tool {

// The fax page of a project file, made as the designer's "生成传真页" makes it.
int fcpToFax(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tollvane-tool fcp-to-fax DESIGN.fcp OUT.fax\n");
        return 2;
    }
    fonts::installSubstitutions(); // the faces the program draws Windows font names with
    try {
        QFile in(args[0]);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tollvane-tool: %s: %s\n", qPrintable(args[0]),
                         qPrintable(in.errorString()));
            return 1;
        }
        fax::design::Design design;
        design.LoadDesign(in);
        fax::FaxConverter converter;
        converter.settings = fax::design::generationSettings();
        converter.yield = [] {};
        const fax::design::GenerationResult r =
            fax::design::generateFaxPage(design.page(), args[1], converter);
        std::printf("image %d x %d\ncoded lines %d\n", r.imageSize.width(), r.imageSize.height(),
                    r.codedLines);
        return 0;
    } catch (const fax::design::DesignError &e) {
        std::fprintf(stderr, "tollvane-tool: %s: %s\n", qPrintable(args[0]), qPrintable(e.message()));
    } catch (const fax::FaxError &e) {
        std::fprintf(stderr, "tollvane-tool: %s\n", qPrintable(e.message()));
    }
    return 1;
}

} // namespace tollvane::tool
