#pragma once

#include "fax/FaxFormat.h"
#include "fax/FaxWriter.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

// Fax page files for window and printer tests: each page a white 1728-pixel page with
// black rectangles, written by the program's own writer without a margin.
namespace tollvane::fax::test {

struct TestPage {
    int lines = 100;
    bool fine = false;
    std::vector<QRect> black;
};

inline void writeFaxPages(const QString &path, const std::vector<TestPage> &pages)
{
    FaxWriter writer;
    writer.create(path);
    LineCoding coding;
    coding.margin = 0;
    std::vector<std::uint8_t> raster(kStandardWidth / 8);
    for (const TestPage &page : pages) {
        writer.setPageFlags(page.fine ? kPageFine : 0);
        for (int y = 0; y < page.lines; ++y) {
            std::fill(raster.begin(), raster.end(), 0);
            for (const QRect &r : page.black)
                if (y >= r.top() && y <= r.bottom())
                    for (int x = r.left(); x <= r.right() && x < kStandardWidth; ++x)
                        raster[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            writer.addLine(raster, kStandardWidth, coding);
        }
        writer.endPage();
    }
    writer.finish("TEST");
}

} // namespace tollvane::fax::test
