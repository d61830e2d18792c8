#include "Commands.h"

#include <cstdio>

namespace tollvane::tool {

int wav2line(const QStringList &)
{
    std::fprintf(stderr, "tollvane-tool: wav2line is not available yet\n");
    return 3;
}

} // namespace tollvane::tool
