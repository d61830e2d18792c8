#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

// A caller's message is data the user cannot get back. A recording cut short by a
// crash (or a full disk) stays in "wavers" under its unfinished name; at the next
// start the program calls RecoverUnfinishedRecordings(), which mends each such file
// (sizes fixed to the samples that reached the disk) and keeps it under the name its
// owner would have given it: "wavers/P<time stamp>D<number>.wav" for a caller's
// message, "wavers/H<time stamp>D<number>.wav" for a conversation, with the kind and
// number the unfinished name carries (WaveRecordingFile.h) and the time it was last
// written.
namespace tollvane::line {

// Mends every unfinished recording in `folder` ("wavers" of the current folder, which
// is the home folder) that no running process is writing. Returns the message files
// made, in name order. Files with no samples are deleted; files that are not laid out
// as our recordings are left as they are.
QStringList RecoverUnfinishedRecordings(const QString &folder = QStringLiteral("wavers"));

// The same without holding up the caller: listing a folder of years of recordings
// takes tens of milliseconds, so it runs on another thread, and the files it finds
// are mended on the caller's thread from its event loop. Ends with `context` if that
// goes first.
void RecoverUnfinishedRecordingsLater(QObject *context, const QString &folder = QStringLiteral("wavers"));

// Mends one unfinished recording and renames it into a recording file in its folder,
// time-stamped with the moment it was last written (before the mending touched it). Returns the new path, or
// an empty string when there was nothing to keep (the file is then deleted) or it could not be mended (the
// file is then left as it is).
QString RecoverRecording(const QString &partPath);

// "%.2d-%.2d-%.2d %.2d：%.2d：%.2d" of year, month, day, hour, minute, second, with
// full-width colons (U+FF1A) between the time fields.
QString RecordingTimeStamp(const QDateTime &ended);

// "<folder>/" + kind ('P' a caller's message, 'H' a conversation) + time stamp + "D" +
// number + ".wav". The number is used as given: make outside text a plain name first.
QString RecordingFileName(const QString &folder, QChar kind, const QDateTime &ended, const QString &number);

} // namespace tollvane::line
