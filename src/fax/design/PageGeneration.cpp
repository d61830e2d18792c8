#include "fax/design/PageGeneration.h"

#include "fax/FaxError.h"
#include "fax/design/Rounding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace tollvane::fax::design {
namespace {
// More rows than any paper size gives; a taller image would only be a huge allocation.
constexpr int kMaxGenerationRows = 32767;
} // namespace

ConverterSettings generationSettings()
{
    ConverterSettings s;
    s.Options = coDoubleWidth | coYield;
    s.LeftMargin = 20;
    return s;
}

QImage generationImage(const Page &page)
{
    const double s = page.PrintScale();
    const double w = roundEven(s * page.width()) - 10.0;
    const double h = std::nearbyint(s * page.height()) - 10.0;
    if (!(w >= 1 && h >= 2 && h <= kMaxGenerationRows))
        throw FaxError(FaxErrorKind::InvalidArgument,
                       QStringLiteral("a page of %1 x %2 pixels cannot be made into a fax page")
                           .arg(page.width())
                           .arg(page.height()));
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull())
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("not enough memory for the page image"));
    image.fill(Qt::white);
    return image;
}

GenerationResult generateFaxPage(const Page &page, const QString &target, FaxConverter &converter)
{
    QImage image = generationImage(page);
    {
        QPainter painter(&image);
        page.DrawPage(painter);
    }

    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throwFileError(target, QStringLiteral("No such file or directory"));
    QString partial;
    {
        // A name the fax lists never show (they list "*.fax").
        QTemporaryFile tmp(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX").arg(info.fileName())));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            throwFileError(target, tmp.errorString());
        partial = tmp.fileName();
    }
    struct Cleanup {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{partial};

    GenerationResult result;
    result.imageSize = image.size();
    const ConverterStatusCallback status = converter.OnStatus;
    converter.OnStatus = [&](const ConverterStatus &s, bool &abort) {
        result.codedLines = s.linesConverted;
        if (status)
            status(s, abort);
    };
    struct Restore {
        FaxConverter &c;
        ConverterStatusCallback status;
        ~Restore() { c.OnStatus = std::move(status); }
    } restore{converter, status};
    converter.ConvertImage(image, partial);
    image = QImage(); // freed before the file is put in place

    // A temporary file is made for its owner alone; the page gets the mode a new file has.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(partial).constData(), 0666 & ~mask);

    // The page replaces any file of its name at once (rename over it).
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        throwFileError(target, QString::fromLocal8Bit(std::strerror(errno)));
    cleanup.path.clear();
    return result;
}

} // namespace tollvane::fax::design
