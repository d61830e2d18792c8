#include "fax/design/PageText.h"

#include "platform/DateTimeFormat.h"

#include <QRegularExpression>

namespace tollvane::fax::design {

QString shortPageTime(const QTime &time)
{
    // Made for the format "h:mm:ss AP", whose last four characters but one (":ss ") go.
    // Cutting characters would garble any other format ("14:03:07" would become "14:7"),
    // so the seconds are taken out of the format itself, with the space that parted the
    // time from its AM/PM marker.
    QString format = datetime::longTimeFormat();
    static const QRegularExpression seconds(QStringLiteral("[^hHmsaAp\\s]?s{1,2}(\\.z+)?"));
    format.remove(seconds);
    static const QRegularExpression beforeMarker(QStringLiteral("(?<=[hHm])\\s+(?=[aA][pP]?)"));
    format.remove(beforeMarker);
    return time.toString(format.trimmed()).toLower();
}

QString replaceTags(QString line, const QDate &date, const QTime &time, const CoverValues &cover)
{
    const struct {
        const char *tag;
        QString value;
    } tags[] = {
        {"$D", datetime::shortDate(date)},
        {"$T", shortPageTime(time)},
        {"$N", QString::number(cover.pageCount)},
        {"$P", QString::number(cover.pageNumber)},
        {"$F", cover.from},
        {"$R", cover.recipient},
        {"$S", cover.subject},
        {"$I", cover.stationId},
    };
    for (const auto &t : tags)
        line.replace(QLatin1String(t.tag), t.value, Qt::CaseInsensitive);
    return line;
}

} // namespace tollvane::fax::design
