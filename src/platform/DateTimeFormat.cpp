#include "platform/DateTimeFormat.h"

namespace tollvane::datetime {
namespace {
struct Overrides {
    std::optional<QLocale> locale;
    QString dateFormat;
    QString timeFormat;
};

Overrides &overrides()
{
    static Overrides o;
    return o;
}

QLocale locale()
{
    return overrides().locale ? *overrides().locale : QLocale::system();
}

// Removes the time-zone field ("t", "tt", "tttt"), quoted literals left alone, and the
// blanks that only separated it.
QString withoutZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}
} // namespace

QString shortDateFormat()
{
    return overrides().dateFormat.isEmpty() ? locale().dateFormat(QLocale::ShortFormat)
                                            : overrides().dateFormat;
}

QString longTimeFormat()
{
    return overrides().timeFormat.isEmpty() ? withoutZone(locale().timeFormat(QLocale::LongFormat))
                                            : overrides().timeFormat;
}

QString shortDate(const QDate &date)
{
    return locale().toString(date, shortDateFormat());
}

QString longTime(const QTime &time)
{
    return locale().toString(time, longTimeFormat());
}

QString shortDateLongTime(const QDateTime &moment)
{
    return shortDate(moment.date()) + QLatin1Char(' ') + longTime(moment.time());
}

void setLocaleForTesting(std::optional<QLocale> locale)
{
    overrides().locale = std::move(locale);
}

void setFormatsForTesting(const QString &shortDate, const QString &longTime)
{
    overrides().dateFormat = shortDate;
    overrides().timeFormat = longTime;
}

} // namespace tollvane::datetime
