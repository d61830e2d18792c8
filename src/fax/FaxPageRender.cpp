#include "fax/FaxPageRender.h"

#include "fax/FaxError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tollvane::fax {

namespace {

QImage newMonoLike(int width, int height)
{
    QImage out(width, height, QImage::Format_Mono);
    if (out.isNull())
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("no memory for the page image"));
    out.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return out;
}

bool bitAt(const std::uint8_t *row, int x)
{
    return row[x >> 3] & (0x80 >> (x & 7));
}

// Transposes an 8 × 8 block of pixels: byte i of `x` (from the most significant) is row
// i, its most significant bit column 0; afterwards byte i is column i (Hacker's Delight,
// transpose8rS64).
std::uint64_t transpose8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    return x ^ t ^ (t << 28);
}

// Turns by a quarter, 8 × 8 pixels at a time; a white block (most of a fax page) costs
// eight reads. Clockwise, source (x, y) lands on (h - 1 - y, x); the other way on
// (y, w - 1 - x). The source is read as if padded with white to whole blocks (on top
// for clockwise, below otherwise), so that every block lands on whole bytes; the padding
// turns into columns past the image's right edge, which the final copy leaves out.
QImage rotateQuarter(const QImage &src, bool clockwise)
{
    const int w = src.width();
    const int h = src.height();
    const int srcBytes = (w + 7) / 8;
    const int blockRows = (h + 7) / 8;
    const int pad = blockRows * 8 - h;
    QImage out = newMonoLike(blockRows * 8, w);
    out.fill(0);
    const qsizetype outStride = out.bytesPerLine();
    std::uint8_t *dst = out.bits();
    for (int by = 0; by < blockRows; ++by) {
        // Padded rows by*8 .. by*8+7; for clockwise the padding is on top.
        const std::uint8_t *rows[8];
        for (int r = 0; r < 8; ++r) {
            const int y = clockwise ? by * 8 + r - pad : by * 8 + r;
            rows[r] = (y >= 0 && y < h) ? src.constScanLine(y) : nullptr;
        }
        for (int b = 0; b < srcBytes; ++b) {
            std::uint64_t block = 0;
            for (int r = 0; r < 8; ++r) {
                // Clockwise the rows go in from the bottom: the lowest row lands leftmost.
                const int from = clockwise ? 7 - r : r;
                block = block << 8 | (rows[from] ? rows[from][b] : 0);
            }
            if (!block)
                continue;
            block = transpose8(block);
            for (int c = 0; c < 8; ++c) {
                const std::uint8_t v = std::uint8_t(block >> (56 - 8 * c));
                if (!v)
                    continue;
                const int x = b * 8 + c;
                if (x >= w)
                    break;
                if (clockwise)
                    dst[qsizetype(x) * outStride + (blockRows - 1 - by)] = v;
                else
                    dst[qsizetype(w - 1 - x) * outStride + by] = v;
            }
        }
    }
    if (out.width() == h)
        return out;
    return out.copy(0, 0, h, w);
}

} // namespace

QImage rotateMono(const QImage &image, int quarterTurns)
{
    const int n = ((quarterTurns % 4) + 4) % 4;
    if (image.isNull() || n == 0)
        return image;
    if (n == 2) {
        QImage out = image.mirrored(true, true);
        out.setColorTable(image.colorTable());
        return out;
    }
    return rotateQuarter(image, n == 1);
}

RenderedPage renderFaxPage(const QString &path, int page, const PageImageOptions &options, int quarterTurns)
{
    FaxReader reader(path);
    PageImage decoded = decodePageImage(reader, page, options);
    if (decoded.image.isNull())
        throwBadFormat(QStringLiteral("page %1 holds no readable line").arg(page));
    RenderedPage out;
    out.fine = decoded.result.header.fine();
    out.wide = decoded.result.header.wide();
    out.badCodes = decoded.result.counts.badCodes;
    out.image = rotateMono(decoded.image, quarterTurns);
    return out;
}

QSize scaledSize(QSize size, const ScaleFactors &scale)
{
    const auto one = [](int v, int mult, int div) {
        const qint64 r = qint64(v) * std::max(mult, 1) / std::max(div, 1);
        return int(std::clamp<qint64>(r, 1, 1 << 20));
    };
    return {one(size.width(), scale.horizMult, scale.horizDiv),
            one(size.height(), scale.vertMult, scale.vertDiv)};
}

QImage stretchedPart(const QImage &image, QSize shown, const QRect &target)
{
    QImage out = newMonoLike(std::max(target.width(), 1), std::max(target.height(), 1));
    out.fill(0);
    if (image.isNull() || shown.isEmpty())
        return out;
    const QRect visible = target.intersected(QRect(QPoint(0, 0), shown));
    if (visible.isEmpty())
        return out;
    const int sw = image.width();
    const int sh = image.height();
    const bool identityX = shown.width() == sw;
    std::vector<int> sx(std::size_t(visible.width()));
    for (int i = 0; i < visible.width(); ++i)
        sx[std::size_t(i)] = int(qint64(visible.left() + i) * sw / shown.width());
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const std::uint8_t *src = image.constScanLine(int(qint64(y) * sh / shown.height()));
        std::uint8_t *dst = out.scanLine(y - target.top());
        const int dx0 = visible.left() - target.left();
        if (identityX && (visible.left() & 7) == 0 && (dx0 & 7) == 0) {
            // 1:1 across and byte-aligned on both sides: whole bytes at a time.
            const int bytes = visible.width() / 8;
            std::memcpy(dst + dx0 / 8, src + visible.left() / 8, std::size_t(bytes));
            for (int i = bytes * 8; i < visible.width(); ++i)
                if (bitAt(src, sx[std::size_t(i)]))
                    dst[(dx0 + i) >> 3] |= std::uint8_t(0x80 >> ((dx0 + i) & 7));
            continue;
        }
        for (int i = 0; i < visible.width(); ++i)
            if (bitAt(src, sx[std::size_t(i)]))
                dst[(dx0 + i) >> 3] |= std::uint8_t(0x80 >> ((dx0 + i) & 7));
    }
    return out;
}

} // namespace tollvane::fax
