#include "Commands.h"

#include <cstdio>

namespace tollvane::tool {

int analyze(const QStringList &)
{
    std::fprintf(stderr, "tollvane-tool: analyze is not available yet\n");
    return 3;
}

} // namespace tollvane::tool
