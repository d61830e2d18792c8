#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

#include <sys/types.h>

// Replacing a file so that readers see either the old or the new contents, never half of
// either: the bytes go to a temporary file in the same folder, which is flushed to disk
// and then renamed over the old one. Written with the system calls directly, because a
// short write (full disk, file-size limit) must be noticed, not reported as success.
namespace tollvane {

class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Flushed: the new contents are on the disk before the call returns (settings, data).
// Buffered: still all-or-nothing for readers and after a crash of the program, but left
// to the system to write out, as the registry does with its keys: for bookkeeping that
// is rewritten at every start and worth no disk flush.
enum class Durability { Flushed, Buffered };

// Writes `bytes` as the new contents of `path`. An existing file keeps its permissions;
// a new one gets `newFileMode`. On failure raises FileWriteError, leaves the old file as
// it was and removes the temporary file.
void writeFileAtomically(const QString &path, const QByteArray &bytes, mode_t newFileMode = 0644,
                         Durability durability = Durability::Flushed);

} // namespace tollvane
