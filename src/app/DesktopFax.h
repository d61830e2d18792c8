#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Faxes handed to the program from the desktop: "tollvane FILE" (a fax page file, a
// TIFF, or a file: URL of one) shows the file in the fax workspace; "tollvane --send-fax
// FILE --to NUMBER" opens it there and sends it as the user would with "发送";
// "tollvane --receive-fax" makes it ready for the next fax as "接 收" does.
namespace tollvane::fax::ui {
class Tfaxmainfrm;
}
namespace tollvane::app {

class Tmainfrm;

struct DesktopFaxRequest {
    QString file = {}; // absolute
    bool send = false;
    QString to = {};
    bool receive = false; // no file: "接 收"
};

// The request among the arguments (the last file named wins), with relative paths taken
// from `folder` (the folder the program was started in). Options and tel: links are
// not files.
std::optional<DesktopFaxRequest> faxRequestFromArguments(const QStringList &arguments, const QString &folder);

// Puts the program into fax mode if it is not; for a reception presses "接 收". Otherwise
// brings `file` into the workspace (a TIFF,
// or a file to send that lies outside the fax boxes, is imported into the unsent box
// first) and shows it; with `send`, fills the send window and presses its "发送".
// Raises an error the user can read when the file cannot be imported.
void openDesktopFax(Tmainfrm &main, fax::ui::Tfaxmainfrm &workspace, const DesktopFaxRequest &request);

// For tests: the box (0..2) of a path relative to the home folder, or -1 when it lies in
// none.
int faxBoxOf(const QString &relativePath);

} // namespace tollvane::app
