#include "fax/FaxPageImage.h"

#include "fax/FaxError.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tollvane::fax {

namespace {

QImage newMono(int width, int height)
{
    if (width <= 0 || height <= 0 || width > PageRaster::kMaxImageSide || height > PageRaster::kMaxImageSide)
        throw FaxError(FaxErrorKind::InvalidArgument,
                       QStringLiteral("page image of %1 x %2 pixels is out of range").arg(width).arg(height));
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("no memory for the page image"));
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return image;
}

// Each byte (8 pixels) to the 4 pixels of its OR-ed pairs.
const std::array<std::uint8_t, 256> &halfTable()
{
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            int v = 0;
            for (int pair = 0; pair < 4; ++pair)
                if (b & (0xC0 >> (2 * pair)))
                    v |= 0x8 >> pair;
            t[std::size_t(b)] = std::uint8_t(v);
        }
        return t;
    }();
    return table;
}

int scaled(int size, int mult, int div)
{
    mult = std::max(mult, 1);
    div = std::max(div, 1);
    const qint64 v = qint64(size) * mult / div;
    return int(std::clamp<qint64>(v, 1, qint64(PageRaster::kMaxImageSide) + 1));
}

} // namespace

bool PageRaster::addLine(std::span<const std::uint8_t> line)
{
    if (m_lines >= kMaxLines)
        return false;
    const std::size_t n = std::min<std::size_t>(line.size(), kStride);
    m_data.resize(std::size_t(m_lines + 1) * kStride, 0);
    std::uint8_t *dst = m_data.data() + std::size_t(m_lines) * kStride;
    std::memcpy(dst, line.data(), n);
    for (int i = int(n) - 1; i >= m_usedBytes; --i)
        if (dst[i]) {
            m_usedBytes = i + 1;
            break;
        }
    ++m_lines;
    return true;
}

int PageRaster::widthBytes() const
{
    return (m_usedBytes + 1) & ~1;
}

QImage PageRaster::toImage(bool halveWidth, const ScaleFactors &scale) const
{
    if (m_lines == 0)
        return {};
    const int bytes = widthBytes();
    QImage image = newMono(bytes * 8, m_lines);
    for (int y = 0; y < m_lines; ++y)
        std::memcpy(image.scanLine(y), m_data.data() + std::size_t(y) * kStride, std::size_t(bytes));
    if (halveWidth)
        image = halveWidthMono(image);
    return scaleMono(image, scale);
}

QImage halveWidthMono(const QImage &image)
{
    const int outWidth = std::max(1, image.width() / 2);
    QImage out = newMono(outWidth, image.height());
    const auto &half = halfTable();
    const int inBytes = (image.width() + 7) / 8;
    const int outBytes = (outWidth + 7) / 8;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t *src = image.constScanLine(y);
        std::uint8_t *dst = out.scanLine(y);
        for (int j = 0; j < outBytes; ++j) {
            const std::uint8_t a = 2 * j < inBytes ? src[2 * j] : 0;
            const std::uint8_t b = 2 * j + 1 < inBytes ? src[2 * j + 1] : 0;
            dst[j] = std::uint8_t(half[a] << 4 | half[b]);
        }
    }
    return out;
}

QImage scaleMono(const QImage &image, const ScaleFactors &scale)
{
    const int w = scaled(image.width(), scale.horizMult, scale.horizDiv);
    const int h = scaled(image.height(), scale.vertMult, scale.vertDiv);
    if (w == image.width() && h == image.height())
        return image;
    QImage out = newMono(w, h);
    out.fill(0);
    std::vector<int> sx(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        sx[std::size_t(x)] = int(qint64(x) * image.width() / w);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *src = image.constScanLine(int(qint64(y) * image.height() / h));
        std::uint8_t *dst = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int s = sx[std::size_t(x)];
            if (src[s >> 3] & (0x80 >> (s & 7)))
                dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
    return out;
}

PageImage decodePageImage(FaxReader &reader, int page, const PageImageOptions &options)
{
    PageRaster raster;
    PageImage out;
    out.result = reader.decodePage(
        page, [&](std::span<const std::uint8_t> line, int) { return raster.addLine(line); });
    out.image = raster.toImage(options.halfWidthStandard && !out.result.header.fine(), options.scale);
    return out;
}

} // namespace tollvane::fax
