#include "DesignTestSupport.h"

#include "fax/design/DesignError.h"
#include "fax/design/Picture.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

namespace tollvane::fax::design::test {
namespace {

QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG", 95));
    return bytes;
}

QImage halves()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

DesignErrorKind kindOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DesignError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "accepted";
    return DesignErrorKind::FileSystem;
}

class Pictures : public DesignTest {
protected:
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(Pictures, JpegFilesAreDecodedByExtensionInAnyCase)
{
    const QByteArray jpeg = jpegOf(halves());
    for (const char *name : {"a.jpg", "b.JPEG", "c.Jpg"}) {
        const QImage image = loadPictureFile(write(QString::fromLatin1(name), jpeg));
        ASSERT_EQ(image.size(), QSize(64, 32)) << name;
        EXPECT_LT(qGray(image.pixel(5, 5)), 30) << name;
        EXPECT_GT(qGray(image.pixel(60, 5)), 225) << name;
    }
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(128);
    EXPECT_EQ(decodeJpeg(jpegOf(grey)).format(), QImage::Format_Grayscale8);
}

TEST_F(Pictures, OtherFilesGoThroughQtsReaders)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    halves().save(&buffer, "PNG");
    EXPECT_EQ(loadPictureFile(write(QStringLiteral("p.png"), png)).size(), QSize(64, 32));
    EXPECT_EQ(loadPictureFile(write(QStringLiteral("p.bmp"), encodeBmp(halves()))).size(), QSize(64, 32));
}

TEST_F(Pictures, DamagedAndOversizedPicturesAreRefused)
{
    const QByteArray jpeg = jpegOf(halves());
    EXPECT_EQ(kindOf([&] { decodeJpeg(jpeg.left(jpeg.size() / 2)); }), DesignErrorKind::Picture);
    EXPECT_EQ(kindOf([&] { decodeJpeg("not a jpeg at all"); }), DesignErrorKind::Picture);
    EXPECT_EQ(kindOf([&] { decodeJpeg(jpegOf(QImage(10001, 1, QImage::Format_RGB32))); }),
              DesignErrorKind::Picture);
    EXPECT_EQ(kindOf([&] { loadPictureFile(write(QStringLiteral("x.png"), "garbage")); }),
              DesignErrorKind::Picture);
    EXPECT_EQ(kindOf([&] { loadPictureFile(dir.filePath(QStringLiteral("missing.jpg"))); }),
              DesignErrorKind::Picture);
    // A BMP header that claims 20000 x 20000 pixels is refused before anything is decoded.
    QByteArray bmp = encodeBmp(QImage(2, 2, QImage::Format_RGB32));
    qToLittleEndian<qint32>(20000, bmp.data() + 18);
    qToLittleEndian<qint32>(20000, bmp.data() + 22);
    EXPECT_EQ(kindOf([&] { decodeBmp(bmp); }), DesignErrorKind::Picture);
    EXPECT_EQ(kindOf([&] { loadPictureFile(write(QStringLiteral("huge.bmp"), bmp)); }),
              DesignErrorKind::Picture);
}

TEST_F(Pictures, BmpRoundTripsEveryKindOfImage)
{
    QImage mono(13, 5, QImage::Format_Mono);
    mono.fill(0);
    mono.setPixel(3, 2, 1);
    QImage argb(7, 3, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 255));
    for (const QImage &image : {mono, argb, halves(), halves().convertToFormat(QImage::Format_RGB888)}) {
        const QByteArray bmp = encodeBmp(image);
        ASSERT_EQ(bmp.left(2), QByteArray("BM"));
        EXPECT_EQ(decodeBmp(bmp).convertToFormat(QImage::Format_RGB32),
                  image.convertToFormat(QImage::Format_RGB32));
    }
}

} // namespace
} // namespace tollvane::fax::design::test
