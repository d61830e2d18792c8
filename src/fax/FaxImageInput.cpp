#include "fax/FaxImageInput.h"

#include "fax/FaxError.h"

#include <QCoreApplication>

#include <algorithm>

namespace tollvane::fax {

int ditherThreshold(int a, int b)
{
    int r = 0;
    for (int i = 0; i < 4; ++i) {
        r = (((a & 1) ^ (b & 1)) << 1) | (r << 1) | (b & 1);
        a >>= 1;
        b >>= 1;
    }
    return r;
}

namespace {
struct ThresholdTable {
    int v[32][32];
    ThresholdTable()
    {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                v[y][x] = 10 * ditherThreshold(x, y);
    }
};
const ThresholdTable &thresholds()
{
    static const ThresholdTable t;
    return t;
}
} // namespace

ImageInput::ImageInput(const QImage &image, std::function<void()> yield)
    : m_image(image), m_yield(std::move(yield))
{
    if (m_image.isNull())
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("no image to convert"));
    if (m_image.format() == QImage::Format_MonoLSB)
        m_image = m_image.convertToFormat(QImage::Format_Mono);
    if (m_image.format() == QImage::Format_Mono) {
        // A one-bit image is copied with its bits inverted, which makes black 1 when the
        // palette's first colour is the dark one (as in the bitmaps this was made for);
        // a palette the other way round is copied as it is.
        const auto table = m_image.colorTable();
        if (table.size() >= 2)
            m_invert = qGray(table[0]) <= qGray(table[1]);
    } else if (m_image.format() != QImage::Format_RGB32 && m_image.format() != QImage::Format_ARGB32) {
        m_image = m_image.convertToFormat(QImage::Format_RGB32);
    }
}

void ImageInput::open(const ConverterSettings &)
{
    m_row = 0;
}

bool ImageInput::wantsDoubleWidth(const ConverterSettings &settings) const
{
    // The image input always writes standard resolution.
    return 2 * m_image.width() <= kStandardWidth - 2 * settings.LeftMargin;
}

ConverterInput::LineResult ImageInput::nextLine(std::span<std::uint8_t> line)
{
    const int y = m_row++;
    // The last row comes with the end of the page and is therefore not written.
    if (y >= m_image.height() - 1)
        return {true, false};
    if (m_image.format() == QImage::Format_Mono)
        copyMono(y, line);
    else
        reduce(y, line);
    return {};
}

void ImageInput::copyMono(int y, std::span<std::uint8_t> line) const
{
    const int width = std::min(m_image.width(), int(line.size()) * 8);
    const uchar *row = m_image.constScanLine(y);
    const int bytes = width / 8;
    for (int i = 0; i < bytes; ++i)
        line[std::size_t(i)] = m_invert ? std::uint8_t(~row[i]) : row[i];
    if (const int rest = width % 8) {
        // Pixels beyond the image's width are white.
        const std::uint8_t keep = std::uint8_t(0xFF << (8 - rest));
        const std::uint8_t b = m_invert ? std::uint8_t(~row[bytes]) : row[bytes];
        line[std::size_t(bytes)] = b & keep;
    }
}

void ImageInput::reduce(int y, std::span<std::uint8_t> line)
{
    const int width = std::min(m_image.width(), int(line.size()) * 8);
    const auto *row = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
    const int *v = thresholds().v[y % 32];
    for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        if (qRed(p) + qGreen(p) + qBlue(p) < v[x % 32])
            line[std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
        if ((x & 7) == 7 && m_yield)
            m_yield();
    }
}

void FaxConverter::ConvertImage(const QImage &image, const QString &outFileName)
{
    std::function<void()> pixelYield;
    if (settings.Options & coYield) {
        pixelYield = yield ? yield : [] {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        };
    }
    ImageInput input(image, pixelYield);
    convert(input, outFileName);
}

} // namespace tollvane::fax
