#pragma once

#include "fax/engine/FaxEndpoint.h"

#include <QDateTime>
#include <QString>

// The fax transfer log: one line per fax call, appended to "FAXs/faxlog.txt" in GBK,
// as fax servers keep one. The line is written with one write(), so lines of calls that
// end together never interleave.
namespace tollvane::fax {

inline constexpr char kFaxLogFile[] = "FAXs/faxlog.txt";

struct FaxLogRecord {
    QDateTime started;
    FaxDirection direction = FaxDirection::Receive;
    QString remoteId;
    int pages = 0;
    int bitRate = 0;
    bool ecm = false;
    int standardPages = 0; // of the pages, at standard and at fine resolution
    int finePages = 0;
    int badRows = 0; // over all pages
    double seconds = 0;
    QString endReason; // "OK", or the error's text
};

// The line as it is stored (without the line end).
QString formatFaxLogLine(const FaxLogRecord &record);

// Appends the record's line to `path`; returns false when the file cannot be written
// (the call is over by then; the log is no reason to fail it).
bool appendFaxLog(const QString &path, const FaxLogRecord &record);

} // namespace tollvane::fax
