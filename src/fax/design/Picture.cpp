#include "fax/design/Picture.h"

#include "fax/design/DesignError.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace tollvane::fax::design {
namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw DesignError(DesignErrorKind::Picture, message);
}

void checkSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        refuse(QStringLiteral("The picture has no pixels."));
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        refuse(QStringLiteral("The picture is %1 x %2 pixels; at most %3 x %3 can be used.")
                   .arg(width)
                   .arg(height)
                   .arg(kMaxPictureSide));
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back
// into decodeJpeg, which frees the decoder and throws from there (never through libjpeg).
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf back;
    char text[JMSG_LENGTH_MAX];
    bool truncated = false;
};

void jpegErrorExit(j_common_ptr info)
{
    auto *e = reinterpret_cast<JpegErrors *>(info->err);
    (*info->err->format_message)(info, e->text);
    std::longjmp(e->back, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    // A stream that ends early is decoded to the end with grey rows by libjpeg; the user
    // would get a damaged picture without a word, so it is refused instead.
    auto *e = reinterpret_cast<JpegErrors *>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        e->truncated = true;
}

} // namespace

QImage decodeJpeg(QByteArrayView bytes)
{
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpegErrorExit;
    errors.mgr.emit_message = jpegMessage;
    // Everything with a destructor is made before the jump point: a jump back skips the
    // destructors of what was made after it.
    QImage image;
    QString failure;
    std::vector<JSAMPLE> row;
    errors.text[0] = 0;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        refuse(QStringLiteral("The JPEG picture cannot be read: %1").arg(QString::fromLatin1(errors.text)));
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > unsigned(kMaxPictureSide) || cinfo.image_height > unsigned(kMaxPictureSide)) {
        failure = QStringLiteral("The picture is %1 x %2 pixels; at most %3 x %3 can be used.")
                      .arg(cinfo.image_width)
                      .arg(cinfo.image_height)
                      .arg(kMaxPictureSide);
    } else {
        const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        cinfo.out_color_space = cmyk                                      ? JCS_CMYK
                                : cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                                                                          : JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const int w = int(cinfo.output_width);
        const int h = int(cinfo.output_height);
        image = QImage(w, h,
                       cmyk                                     ? QImage::Format_RGB32
                       : cinfo.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                : QImage::Format_RGB888);
        if (image.isNull()) {
            failure = QStringLiteral("Not enough memory for the picture.");
        } else {
            row.resize(cmyk ? std::size_t(w) * 4 : 0);
            while (cinfo.output_scanline < cinfo.output_height) {
                const int y = int(cinfo.output_scanline);
                if (!cmyk) {
                    JSAMPROW target = image.scanLine(y);
                    jpeg_read_scanlines(&cinfo, &target, 1);
                    continue;
                }
                JSAMPROW target = row.data();
                jpeg_read_scanlines(&cinfo, &target, 1);
                auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    // Adobe writes CMYK inverted: each value is the amount of white.
                    const int c = row[4 * x], m = row[4 * x + 1], yy = row[4 * x + 2], k = row[4 * x + 3];
                    out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
                }
            }
            jpeg_finish_decompress(&cinfo);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    if (!failure.isEmpty())
        refuse(failure);
    if (errors.truncated)
        refuse(QStringLiteral("The JPEG picture is damaged: its data ends early."));
    return image;
}

QImage loadPictureFile(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refuse(QStringLiteral("%1: %2").arg(path, file.errorString()));
        const QByteArray bytes = file.readAll();
        return decodeJpeg(bytes);
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid())
        checkSize(size.width(), size.height());
    QImage image = reader.read();
    if (image.isNull())
        refuse(QStringLiteral("%1: %2").arg(path, reader.errorString()));
    checkSize(image.width(), image.height());
    return image;
}

QImage decodeBmp(QByteArrayView bytes)
{
    // The sizes are checked in the headers before anything is decoded.
    auto u32 = [&](qsizetype at) {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return qFromLittleEndian(v);
    };
    auto u16 = [&](qsizetype at) {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return qFromLittleEndian(v);
    };
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        refuse(QStringLiteral("The stored picture is not a BMP file."));
    const std::uint32_t infoSize = u32(14);
    qint64 width, height;
    if (infoSize == 12) {
        width = u16(18);
        height = u16(20);
    } else {
        if (bytes.size() < 26 + 4)
            refuse(QStringLiteral("The stored picture is cut short."));
        width = std::int32_t(u32(18));
        height = std::int32_t(u32(22));
        if (height < 0)
            height = -height; // rows stored top first
    }
    checkSize(width, height);
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        refuse(QStringLiteral("The stored picture cannot be read."));
    return image;
}

QByteArray encodeBmp(const QImage &image)
{
    // Windows bitmaps of the kind the designer makes: one-bit and palette pictures keep
    // their colour table, everything else is stored as 24-bit rows.
    QImage stored = image;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
        break;
    case QImage::Format_MonoLSB:
        stored = image.convertToFormat(QImage::Format_Mono);
        break;
    case QImage::Format_Grayscale8:
        stored = image.convertToFormat(QImage::Format_Indexed8);
        break;
    default:
        stored = image.convertToFormat(QImage::Format_RGB32);
        break;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    if (!writer.write(stored))
        throw DesignError(DesignErrorKind::FileSystem, writer.errorString());
    return bytes;
}

} // namespace tollvane::fax::design
