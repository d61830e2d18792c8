#include "fax/PageDefects.h"

namespace tollvane::fax {

QString noLineText(int page)
{
    return QStringLiteral("page %1 holds no line").arg(page);
}

QString missingPageText(int page)
{
    return QStringLiteral("page %1 is missing from the file").arg(page);
}

std::optional<PageDefect> decodedPageDefect(int page, const PageDecodeResult &result)
{
    if (result.counts.linesDelivered == 0)
        return PageDefect{page, noLineText(page)};
    if (result.truncated)
        return PageDefect{page, QStringLiteral("page %1 is cut short: the file ends inside it (%2 lines kept)")
                                    .arg(page)
                                    .arg(result.counts.linesDelivered)};
    return std::nullopt;
}

} // namespace tollvane::fax
