#pragma once

#include "line/service/LineProvider.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Providers by name, and the file that says which lines the program has.
//
// Provider libraries register a factory under their name; the service itself links
// none of them. The program calls each library's registration function once at start,
// before the service is first used, e.g.
//     registerSimProvider();  // from tollvane_line_sim: registerProviderFactory("sim", ...)
//     registerSipProvider();  // from tollvane_line_sip
//
// "telephony.ini" (in the home folder, the current folder at run time) has one section
// per line; the key `provider` names the factory, the other keys of the section belong
// to that provider (the SIP provider keeps its account there):
//     [sim]                   ; a section named after a provider may leave out `provider`
//     [office]
//     provider=sip
//     user=...
// Lines are numbered in file order. Section and key names compare without regard to
// case (keys reach the provider in lower case); values are taken verbatim after
// trimming, with no quoting or list syntax, so a password may hold any character but a
// line break. Lines starting with ';' or '#' are comments. A missing file, or one that
// yields no usable section, gives one line of the "sim" provider (when registered). A
// section whose provider is unknown, or whose factory fails, is skipped with a warning
// that names the section only (values may be secrets and are never printed).
namespace tollvane::line {

struct ProviderConfig {
    QString section;                 // as written in the file
    QString provider;                // factory name, lower case
    std::map<QString, QString> keys; // lower-case key -> value (all keys of the section)
    QString folder;                  // the folder the file is in
};

using ProviderFactory = std::function<std::unique_ptr<LineProvider>(const ProviderConfig &)>;

// GUI thread, at start. A second registration under the same name replaces the first.
void registerProviderFactory(const QString &name, ProviderFactory factory);
bool hasProviderFactory(const QString &name);

// Parses the file's sections (exposed for tests); a missing or unreadable file gives none.
std::vector<ProviderConfig> readTelephonyIni(const QString &path);
// The same from the file's bytes (UTF-8); `folder` goes into each section.
std::vector<ProviderConfig> parseTelephonyIni(const QByteArray &text, const QString &folder);

// The providers the file names (see above), created by their factories.
std::vector<std::unique_ptr<LineProvider>> loadProviders(const QString &path);

} // namespace tollvane::line
