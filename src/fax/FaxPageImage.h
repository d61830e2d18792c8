#pragma once

#include "fax/FaxReader.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

// A decoded page as a monochrome image (bit 1 black, colour 0 white, 1 black): the
// accepted lines stacked, as wide as the widest used part of any line rounded up to an
// even number of bytes, optionally halved in width and stretched by integer factors.
namespace tollvane::fax {

struct ScaleFactors {
    int horizMult = 1;
    int horizDiv = 1;
    int vertMult = 1;
    int vertDiv = 1;
};

struct PageImageOptions {
    ScaleFactors scale;
    // Halve standard-resolution pages in width before scaling (a pixel is black when
    // either of the two it replaces is); fine pages are left as they are.
    bool halfWidthStandard = false;
};

// Collects accepted lines and builds the image from them.
class PageRaster {
public:
    // Pages longer than this are cut: no real page comes near it, and it bounds memory.
    static constexpr int kMaxLines = 32768;
    static constexpr int kMaxImageSide = 32768;

    // Returns false when the raster is full and the line was not kept.
    bool addLine(std::span<const std::uint8_t> line);
    int lineCount() const { return m_lines; }
    int widthBytes() const; // the image width rule, before any halving or scaling

    // A null image when no line was accepted.
    QImage toImage(bool halveWidth, const ScaleFactors &scale) const;

private:
    static constexpr int kStride = kMaxLinePixels / 8 / 2; // 2048 pixels at most are delivered
    std::vector<std::uint8_t> m_data;
    int m_lines = 0;
    int m_usedBytes = 1;
};

struct PageImage {
    QImage image; // null when the page has no accepted line
    PageDecodeResult result;
};

PageImage decodePageImage(FaxReader &reader, int page, const PageImageOptions &options = {});

// Stretches a Format_Mono image to width * hm / hd by height * vm / vd (nearest pixel).
QImage scaleMono(const QImage &image, const ScaleFactors &scale);
// Halves a Format_Mono image in width, OR-ing each pair of pixels.
QImage halveWidthMono(const QImage &image);

} // namespace tollvane::fax
