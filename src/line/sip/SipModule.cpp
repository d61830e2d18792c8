#include "line/sip/SipModule.h"

#include "line/sip/SipProvider.h"
#include "platform/Module.h"

#include <exception>

namespace tollvane::line::sip {
namespace {

std::unique_ptr<LineProvider> create(const SipLineConfig &config, QString *error)
{
    try {
        return std::make_unique<SipProvider>(config);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    } catch (...) {
        *error = QStringLiteral("the SIP line could not be set up");
    }
    return nullptr;
}

const SipModule kSipModule{kSipModuleVersion, create};

} // namespace
} // namespace tollvane::line::sip

TOLLVANE_MODULE_ENTRY(sip, tollvane::line::sip::kSipModule)
