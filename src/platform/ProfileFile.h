#pragma once

#include "platform/AtomicFile.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// A Windows-style initialisation file ("[section]" lines, "key=value" lines) read and
// written with the profile-string semantics the program's settings rely on:
//  - section and key names compare case-insensitively; leading and trailing blanks of
//    names and values are ignored; a value in matching single or double quotes reads
//    without them;
//  - every read names its default; a missing file, section or key gives it;
//  - the first occurrence wins: the first section of a name, the first key of a name;
//  - text inside the file is GBK (GB18030); the API speaks QString;
//  - a rewrite changes only the lines it must: every other line (comments, lines it
//    cannot parse, undecodable bytes, its line end) stays byte for byte;
//  - CR LF and LF files are both read; new lines take the file's line end (CR LF in a
//    new file, as the format's home platform writes it);
//  - every write is atomic: a temporary file in the same folder, flushed, renamed over
//    the old one; a failed write raises ProfileError and leaves the old file whole.
// The file is opened and closed inside each call; nothing is kept between calls.
namespace tollvane {

class ProfileError : public std::runtime_error {
public:
    enum class Kind {
        Read,  // an existing file could not be read before a rewrite
        Write, // the new file could not be written or put in place
        Usage, // a section or key name that cannot be stored (empty, line breaks, '=' ...)
    };
    ProfileError(Kind kind, const QString &message);
    Kind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

class ProfileFile {
public:
    explicit ProfileFile(QString path, Durability durability = Durability::Flushed);
    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value's leading decimal integer (optional sign) as the platform reads it: "12abc" is
    // 12, a value without digits is 0. A missing key gives `defaultValue`.
    int readInt(const QString &section, const QString &key, int defaultValue) const;

    // Sets the key's value, adding the section and/or key when missing (the key at the
    // end of its section). Line breaks in `value` are stored as spaces: a value is one line.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Removes every line of the key in the section (nothing happens when absent).
    void removeKey(const QString &section, const QString &key);
    // Removes every section of that name with all its lines.
    void eraseSection(const QString &section);

    // Distinct key names of the section in file order (first spelling of each).
    QStringList keys(const QString &section) const;
    int keyCount(const QString &section) const { return static_cast<int>(keys(section).size()); }
    bool hasSection(const QString &section) const;
    QStringList sections() const;

private:
    QString m_path;
    Durability m_durability;
};

} // namespace tollvane
