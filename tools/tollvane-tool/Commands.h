#pragma once

#include <QStringList>

// Each command takes its own arguments (after the command name) and returns the
// process exit status. Usage errors return 2.
namespace tollvane::tool {

int analyze(const QStringList &args);   // analyze [--incoming] FILE.wav
int wav2line(const QStringList &args);  // wav2line SRC.wav DST.wav
int faxInfo(const QStringList &args);   // fax-info FILE.fax
int faxDecode(const QStringList &args); // fax-decode FILE.fax PAGE OUT.pbm
int faxEncode(const QStringList &args); // fax-encode [options] OUT.fax PAGE.pbm...
int faxToTiff(const QStringList &args); // fax-to-tiff FILE.fax OUT.tif
int tiffToFax(const QStringList &args); // tiff-to-fax IN.tif OUT.fax
int fcpToFax(const QStringList &args);  // fcp-to-fax DESIGN.fcp OUT.fax
int textToFax(const QStringList &args); // text-to-fax [options] IN.txt OUT.fax

} // namespace tollvane::tool
