#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// The user's short-date and long-time formats, taken from QLocale::system(). The long
// time drops Qt's time-zone field: the formats the program's texts follow have none
// (with the PRC defaults a time stamp reads like "2005-6-1 14:03:07").
// Tests pin the locale or the format strings.
namespace tollvane::datetime {

QString shortDateFormat();
QString longTimeFormat();

QString shortDate(const QDate &date);
QString longTime(const QTime &time);
// Short date, one blank, long time.
QString shortDateLongTime(const QDateTime &moment);

// Test hooks. A locale replaces QLocale::system(); format strings (QDate/QTime format
// syntax) replace the locale's. std::nullopt / empty strings undo them.
void setLocaleForTesting(std::optional<QLocale> locale);
void setFormatsForTesting(const QString &shortDate, const QString &longTime);

} // namespace tollvane::datetime
