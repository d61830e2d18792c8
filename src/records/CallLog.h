#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The two call logs: one GBK line per call, "[" time "]-[" name "]-[" number "]"
// followed by CR LF, appended to "phoneset.rz" (incoming) or "phoneout.rz" (outgoing)
// in the current folder. Files are opened, written and closed within one call.
namespace tollvane::records {

// Stored file names; do not rename them, existing installations hold these files.
inline const QString kIncomingLogFile = QStringLiteral("phoneset.rz");
inline const QString kOutgoingLogFile = QStringLiteral("phoneout.rz");

// A file error while reading or writing a log; what() is the file-error text.
class LogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The timestamp of a log line: the user's short date, one blank, the user's long time.
QString logTimestamp(const QDateTime &when);

// Where the writers take "now" from; tests install a fixed clock. An empty
// function restores the system clock.
void setLogClockForTesting(std::function<QDateTime()> clock);

// One line exactly as stored: GBK bytes ending in CR LF. Name and number are
// written as they are, brackets and line breaks included.
QByteArray formatLogLine(const QString &timestamp, const QString &name, const QString &number);

// Appends one line stamped with the current time to `fileName`, creating the
// file when it is missing. The whole line goes out in a single write, so an
// interrupted program never leaves half a line; when the file's last line has no line
// end (left by an older crash or a full disk), the new line still starts a line of
// its own. Throws LogFileError.
void appendLogLine(const QString &fileName, const QString &name, const QString &number);

// The log window's view of a file: its lines without line ends (a missing file
// gives none), and the save that replaces the whole file. Both throw LogFileError.
QStringList readLogLines(const QString &fileName);
void saveLogLines(const QString &fileName, const QStringList &lines);

// Incoming call: the caller has looked the name up already.
void WriteIncomingLog(const QString &name, const QString &number);
// Outgoing call: the name is looked up in the contact file, starting from empty text.
void WriteOutgoingLog(const QString &number);

} // namespace tollvane::records
