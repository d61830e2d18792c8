#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// The pictures of image fields: loaded from the user's files, stored in project files as
// Windows BMP files. Every reader refuses pictures wider or higher than kMaxPictureSide
// before it decodes them, and throws DesignError (kind Picture) for what it cannot read.
namespace tollvane::fax::design {

inline constexpr int kMaxPictureSide = 10000;

// A ".JPG" or ".JPEG" file (by its extension in any case) through libjpeg, any other
// through Qt's image readers.
QImage loadPictureFile(const QString &path);

// JPEG bytes through libjpeg; a corrupt or truncated stream is refused.
QImage decodeJpeg(QByteArrayView bytes);

// The bytes of a Windows BMP file (file header, info header, colour table, rows).
QImage decodeBmp(QByteArrayView bytes);
QByteArray encodeBmp(const QImage &image);

} // namespace tollvane::fax::design
