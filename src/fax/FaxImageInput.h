#pragma once

#include "fax/FaxConverter.h"

#include <QImage>

#include <functional>

// The converter's image input: one page from an image, its rows as raster lines. One-bit
// images are copied; any other is reduced to black and white with a fixed 32 x 32
// threshold pattern, so only dark colours become black.
namespace tollvane::fax {

// The threshold of pattern cell (a, b), 0..31: built from the lowest four bits of a and
// b; the cells where both are multiples of 16 are 0, so they stay white even under black.
int ditherThreshold(int a, int b);

class ImageInput : public ConverterInput {
public:
    // `yield` runs after every 8 pixels reduced (the message queue is serviced there).
    explicit ImageInput(const QImage &image, std::function<void()> yield = {});

    void open(const ConverterSettings &settings) override;
    LineResult nextLine(std::span<std::uint8_t> line) override;
    // Standard resolution and 2 x width <= 1728 - 2 x LeftMargin.
    bool wantsDoubleWidth(const ConverterSettings &settings) const override;
    qint64 bytesDone() const override { return qint64(m_row) * m_image.bytesPerLine(); }
    qint64 bytesToDo() const override { return m_image.sizeInBytes(); }

private:
    void copyMono(int y, std::span<std::uint8_t> line) const;
    void reduce(int y, std::span<std::uint8_t> line);

    QImage m_image;
    std::function<void()> m_yield;
    bool m_invert = true; // one-bit images: palette index 0 is black
    int m_row = 0;
};

} // namespace tollvane::fax
