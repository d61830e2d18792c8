#pragma once

#include "fax/FaxPageImage.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// What the viewer and the printer draw from: one page of a fax page file decoded into a
// monochrome image, turned by quarter turns, and pieces of it stretched for the screen.
// Nothing here needs a window, and everything is safe to run on a worker thread.
namespace tollvane::fax {

struct RenderedPage {
    QImage image; // Format_Mono, 1 = black; never null (a page without lines throws)
    bool fine = false;
    bool wide = false;
    int badCodes = 0;
};

// Opens `path`, decodes page `page` (1-based) with `options`, and turns it by
// `quarterTurns` × 90 degrees clockwise. A page without any accepted line is a damaged
// page: FaxError (BadFormat), like every other read failure.
RenderedPage renderFaxPage(const QString &path, int page, const PageImageOptions &options,
                           int quarterTurns = 0);

// A Format_Mono image turned by n × 90 degrees clockwise (n taken modulo 4).
QImage rotateMono(const QImage &image, int quarterTurns);

// The part `target` of `image` stretched to `shown` pixels (nearest pixel, the same
// mapping as scaleMono), as a Format_Mono image of target's size. Pixels of `target`
// outside `shown` are white. Costs only the target's pixels, so a page at 400 % is
// drawn a window at a time instead of being stretched whole.
QImage stretchedPart(const QImage &image, QSize shown, const QRect &target);

// The shown size of an image under integer scale factors (at least 1 × 1).
QSize scaledSize(QSize size, const ScaleFactors &scale);

} // namespace tollvane::fax
