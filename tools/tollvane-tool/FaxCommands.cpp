#include "Commands.h"

#include <cstdio>

namespace tollvane::tool {

static int notYet(const char *name)
{
    std::fprintf(stderr, "tollvane-tool: %s is not available yet\n", name);
    return 3;
}

int faxInfo(const QStringList &) { return notYet("fax-info"); }
int faxDecode(const QStringList &) { return notYet("fax-decode"); }
int faxEncode(const QStringList &) { return notYet("fax-encode"); }
int faxToTiff(const QStringList &) { return notYet("fax-to-tiff"); }
int tiffToFax(const QStringList &) { return notYet("tiff-to-fax"); }

} // namespace tollvane::tool
