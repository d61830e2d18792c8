#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>

// File-system helpers in the shape the program's folders and names need.
namespace tollvane::files {

class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// --- the program's folders --------------------------------------------------------
// One spelling on disk for each folder, whichever case or separator a text uses.
inline constexpr char kWaversFolder[] = "wavers";
inline constexpr char kFaxFolder[] = "FAXs";
inline constexpr char kSendBoxFolder[] = "FAXs/SENDBOX";
inline constexpr char kSentBoxFolder[] = "FAXs/SENTBOX";

// Maps a relative path to the stored spelling: separators become '/', empty and "."
// parts go, and the program's folder names take their one spelling:
// "FAXs\\SENDBOX\\a.fax" and "faxs/sendbox/a.fax" -> "FAXs/SENDBOX/a.fax",
// "WAVERS\\P1.wav" -> "wavers/P1.wav", "FAXs\\" -> "FAXs". Other parts are kept as they
// are. An absolute path is returned unchanged.
QString canonicalPath(const QString &path);

// --- names ------------------------------------------------------------------------
// Makes text that becomes part of a file name (a caller's number, a fax name) a plain
// name inside its folder: '/', '\\', NUL and control characters become '_'; "." and
// ".." become "_" and "__"; the result is cut to at most 200 bytes of UTF-8 at a
// character boundary.
QString safeFileNamePart(const QString &text);
inline constexpr int kMaxNamePartBytes = 200;

// True when `name` matches the wildcard `mask` ('*' any run, '?' one character),
// case-insensitively. "*.*" and "*" match every name.
bool matchesMask(const QString &name, const QString &mask);

enum class Entries { Files, FilesAndFolders };
// Names (not paths) in `folder` matching `mask`, in the order the file system lists them
// (like the platform's find-first/find-next). "." and ".." are never listed. A missing
// folder lists nothing.
QStringList listMatching(const QString &folder, const QString &mask, Entries entries = Entries::Files);

// --- temporary files ---------------------------------------------------------------
// Creates a new empty file in `folder` named prefix + a hexadecimal number (1 ..
// maxNumber, picked at random) + "." + extension, that no existing file had, and
// returns its path. Raises FileError when the folder cannot take one.
QString createUniqueTempFile(const QString &folder, const QString &prefix,
                             const QString &extension = QStringLiteral("TMP"),
                             std::uint32_t maxNumber = 0xFFFF);

// --- disk space --------------------------------------------------------------------
// Bytes available to the user on the drive holding `folder`. Raises FileError when it
// cannot be found out.
qint64 freeDiskSpace(const QString &folder);
// Test hook: a figure that freeDiskSpace returns instead of asking the system
// (std::nullopt asks the system again).
void setFreeDiskSpaceForTesting(std::optional<qint64> bytes);

} // namespace tollvane::files
