#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The tags a text field may hold, replaced when the page is drawn.
namespace tollvane::fax::design {

struct CoverValues {
    int pageCount = 0;
    int pageNumber = 0;
    QString from, recipient, subject, stationId;
};

// The time as a page shows it: the user's long time format without its seconds, in
// lower case ("2:35:27 PM" gives "2:35pm", "14:03:07" gives "14:03").
QString shortPageTime(const QTime &time);

// Replaces, in any case and in this order, $D (the short date), $T (shortPageTime), $N,
// $P, $F, $R, $S and $I.
QString replaceTags(QString line, const QDate &date, const QTime &time, const CoverValues &cover);

} // namespace tollvane::fax::design
