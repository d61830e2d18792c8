#include "line/service/ProviderRegistry.h"
#include "line/sip/SipProvider.h"

#include <QDir>

namespace tollvane::line::sip {

void registerSipProvider()
{
    registerProviderFactory(QStringLiteral("sip"), [](const ProviderConfig &config) {
        // The file holds the account's password: a copy others can read is refused
        // outright rather than used (the error names the file and its mode, not the secret).
        checkPrivateFile(QDir(config.folder).filePath(QStringLiteral("telephony.ini")));
        return std::unique_ptr<LineProvider>(std::make_unique<SipProvider>(parseSipLine(config)));
    });
}

} // namespace tollvane::line::sip
