#pragma once

#include <QString>

#include <stdexcept>

// Errors of the fax page file writer, reader and converter: a kind and a message.
// File-system failures carry the platform's file-error text.
namespace tollvane::fax {

enum class FaxErrorKind {
    BadFormat,       // not a fax page file, page out of range, data missing
    FileSystem,      // open, read, write or seek failed
    Aborted,         // the status callback asked to stop
    InvalidArgument, // a caller handed impossible values (line too wide, image too large)
};

class FaxError : public std::runtime_error {
public:
    FaxError(FaxErrorKind kind, const QString &message);
    FaxErrorKind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }

private:
    FaxErrorKind m_kind;
    QString m_message;
};

[[noreturn]] void throwBadFormat(const QString &message);
[[noreturn]] void throwFileError(const QString &what, const QString &systemText);

} // namespace tollvane::fax
