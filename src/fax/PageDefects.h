#pragma once

#include "fax/FaxReader.h"

#include <QString>

#include <optional>
#include <vector>

// Pages a fax tool could not carry over whole. Every tool names them in the same words,
// so that decoding a page to an image and converting the file to TIFF say the same
// about the same page.
namespace tollvane::fax {

struct PageDefect {
    int page = 0; // 1-based
    QString text; // "page 2 holds no line", ...
};
using PageDefects = std::vector<PageDefect>;

// What is wrong with a page as the reader decoded it; nothing when it is whole.
std::optional<PageDefect> decodedPageDefect(int page, const PageDecodeResult &result);

QString noLineText(int page);
QString missingPageText(int page);

} // namespace tollvane::fax
