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

// Turns by a quarter clockwise: source (x, y) lands on (h - 1 - y, x). Written a source
// byte at a time: a white byte (nearly all of a fax page) costs one compare.
QImage rotateQuarter(const QImage &src, bool clockwise)
{
    const int w = src.width();
    const int h = src.height();
    QImage out = newMonoLike(h, w);
    out.fill(0);
    const qsizetype outStride = out.bytesPerLine();
    std::uint8_t *dstBits = out.bits();
    const int bytesPerRow = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = src.constScanLine(y);
        const int dx = clockwise ? h - 1 - y : y;
        const std::uint8_t mask = std::uint8_t(0x80 >> (dx & 7));
        std::uint8_t *column = dstBits + (dx >> 3);
        for (int b = 0; b < bytesPerRow; ++b) {
            const std::uint8_t v = row[b];
            if (!v)
                continue;
            for (int bit = 0; bit < 8; ++bit) {
                if (!(v & (0x80 >> bit)))
                    continue;
                const int x = b * 8 + bit;
                if (x >= w)
                    break;
                const int dy = clockwise ? x : w - 1 - x;
                column[qsizetype(dy) * outStride] |= mask;
            }
        }
    }
    return out;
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
