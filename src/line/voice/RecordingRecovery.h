#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A caller's message is data the user cannot get back. A recording cut short by a
// crash (or a full disk) stays in "wavers" under its unfinished name; at the next
// start the program calls RecoverUnfinishedRecordings(), which mends each such file
// (sizes fixed to the samples that reached the disk) and keeps it as a message file
// "wavers/P<time stamp>D.wav", the caller's number being unknown by then.
namespace tollvane::line {

// Mends every unfinished recording in `folder` ("wavers" of the current folder, which
// is the home folder) that no running process is writing. Returns the message files
// made, in name order. Files with no samples are deleted; files that are not laid out
// as our recordings are left as they are.
QStringList RecoverUnfinishedRecordings(const QString &folder = QStringLiteral("wavers"));

// Mends one unfinished recording and renames it into a message file in its folder,
// time-stamped with the moment it was last written. Returns the new path, or an empty
// string when there was nothing to keep (the file is then deleted) or it could not be
// mended (the file is then left as it is).
QString RecoverRecording(const QString &partPath);

// "<folder>/P" + "%.2d-%.2d-%.2d %.2d：%.2d：%.2d" (full-width colons) + "D" + number + ".wav"
QString MessageFileName(const QString &folder, const QDateTime &ended, const QString &number);

} // namespace tollvane::line
