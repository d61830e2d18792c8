#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The Tollvane home folder: where the program keeps every file it reads and writes
// ("the program's folder"). `--home DIR` chooses it; the default is
// $XDG_DATA_HOME/tollvane (~/.local/share/tollvane). At start it is created, the files
// shipped with the program are copied in when missing (never over the user's own), and
// it becomes the current folder, so data files open by bare name.
namespace tollvane::home {

class HomeFolderError : public std::runtime_error {
public:
    explicit HomeFolderError(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The system's text for an errno value, to follow a colon: "permission denied".
QString systemErrorText(int error);

// The files the program ships and copies into the home folder.
QStringList shippedFiles();

QString defaultHomeFolder();

// The folder holding the shipped files, looked up from the folder of the program:
// an installed program has them in ../share/tollvane; a build tree has a copy in
// <build>/share/tollvane, and the source tree has them in share/. Looks upwards from
// `programFolder` for the first of these that holds the shipped files. Empty when none.
QString findShareFolder(const QString &programFolder);

struct Prepared {
    QString folder;      // absolute path of the home folder, now the current folder
    QStringList copied;  // shipped files copied in this time
    QStringList missing; // shipped files neither in the home folder nor in the share folder
};

// Creates `folder` (with its parents), copies each shipped file from `shareFolder`
// that the home folder lacks, and makes it the current folder. `shareFolder` may be
// empty (nothing is copied). Raises HomeFolderError when the folder cannot be made,
// written to or entered; a file that cannot be copied is reported in `missing`.
Prepared prepare(const QString &folder, const QString &shareFolder);

} // namespace tollvane::home
