#include "line/sip/RegisterSip.h"

#include "line/service/ProviderRegistry.h"
#include "line/sip/SipConfig.h"
#include "line/sip/SipModule.h"
#include "platform/Module.h"

#include <QDir>

#include <string>

namespace tollvane::line::sip {

namespace {

[[noreturn]] void fail(const ProviderConfig &config, const QString &why)
{
    throw SipConfigError(QStringLiteral("telephony.ini, section [%1]: the SIP line cannot be used: %2")
                             .arg(config.section, why)
                             .toStdString());
}

std::unique_ptr<LineProvider> createLine(const std::string &module, const ProviderConfig &config)
{
    // The file holds the account's password: a copy others can read is refused
    // outright rather than used (the error names the file and its mode, not the secret).
    const QString file = QDir(config.folder).filePath(QStringLiteral("telephony.ini"));
    checkPrivateFile(file);
    SipLineConfig line = parseSipLine(config);
    line.settingsFile = file;
    line.section = config.section;
    // Only a line that will really be used brings the SIP stack in.
    const SipModule *sip = nullptr;
    try {
        sip = &module::load<SipModule>(module.c_str(), kSipModuleVersion);
    } catch (const module::ModuleError &e) {
        fail(config, e.message());
    }
    QString error;
    std::unique_ptr<LineProvider> provider = sip->create(line, &error);
    if (!provider)
        fail(config, error);
    return provider;
}

} // namespace

void registerSipProvider(const char *module)
{
    registerProviderFactory(
        QStringLiteral("sip"),
        [name = std::string(module)](const ProviderConfig &config) { return createLine(name, config); });
}

} // namespace tollvane::line::sip
