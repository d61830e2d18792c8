#pragma once

// The program speaks Chinese whatever the desktop's language: Qt's own texts (the
// buttons of message boxes, the file dialogs' labels and titles) follow it, from the
// translations Qt ships (Debian package qt6-translations-l10n).
namespace tollvane::ui {

// Installs Qt's Chinese translations into the application; false when they are not
// installed on this machine (Qt's texts then stay English). Needs the application object.
bool installQtChineseTranslations();

} // namespace tollvane::ui
