#include "app/RecordingNames.h"

#include "platform/FileUtil.h"

namespace tollvane::app {

QString recordingTimeStamp(const QDateTime &ended)
{
    const QDate d = ended.date();
    const QTime t = ended.time();
    const QChar colon(0xFF1A);
    return QString::asprintf("%.2d-%.2d-%.2d %.2d", d.year(), d.month(), d.day(), t.hour()) + colon +
           QString::asprintf("%.2d", t.minute()) + colon + QString::asprintf("%.2d", t.second());
}

QString recordingFileName(QChar kind, const QString &number, const QDateTime &ended)
{
    return QLatin1String(files::kWaversFolder) + QLatin1Char('/') + kind + recordingTimeStamp(ended) +
           QLatin1Char('D') + files::safeFileNamePart(number) + QStringLiteral(".wav");
}

} // namespace tollvane::app
