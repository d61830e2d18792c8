#pragma once

#include "fax/FaxConverter.h"
#include "fax/design/Page.h"

#include <QImage>
#include <QSize>
#include <QString>

// A fax page made from a design: the page drawn onto an image at PrintScale and the image
// coded by the converter's image input. Shared by the designer window and the
// command-line tool, so both make the same page.
namespace tollvane::fax::design {

// The designer's converter: double width allowed, the queue serviced, a 20-pixel margin.
ConverterSettings generationSettings();

// The white image a page is drawn onto: Round(PrintScale x width) - 10 by
// Round(PrintScale x height) - 10 pixels (844 wide for every page). Throws FaxError for
// a page too small or too tall to be a fax page.
QImage generationImage(const Page &page);

struct GenerationResult {
    QSize imageSize;
    int codedLines = 0;
};

// Draws `page` and converts it into `target` with `converter` (its settings, status and
// yield as the caller set them). The page is written beside the target and put in its
// place only when complete, so a failure (the folder missing or read-only, the disk
// full) leaves no half-written page that would look ready to send. Throws FaxError.
GenerationResult generateFaxPage(const Page &page, const QString &target, FaxConverter &converter);

} // namespace tollvane::fax::design
