#pragma once

#include <QString>

#include <stdexcept>

// Errors of the page designer's files and pictures: a kind and a message for the user.
namespace tollvane::fax::design {

enum class DesignErrorKind {
    VersionMismatch, // a project file of another version
    Truncated,       // the file ends inside a record
    Corrupt,         // values no design can hold
    Picture,         // a picture that cannot be read or is too large
    FileSystem,      // open, read or write failed
};

class DesignError : public std::runtime_error {
public:
    DesignError(DesignErrorKind kind, const QString &message);
    DesignErrorKind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }

private:
    DesignErrorKind m_kind;
    QString m_message;
};

} // namespace tollvane::fax::design
