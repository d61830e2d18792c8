#include "fax/engine/FaxModem.h"

#include "fax/engine/core/FaxEngineModule.h"
#include "platform/Module.h"

#include <algorithm>

namespace tollvane::fax {

FaxModem::FaxModem(FaxModemHost *host) : m_host(host)
{
    reset();
}

FaxModem::~FaxModem() = default;

void FaxModem::reset()
{
    const auto &engine = module::load<FaxEngineModule>("faxengine", kFaxEngineModuleVersion);
    m_core.reset();
    m_core.reset(engine.createModem(m_host));
}

void FaxModem::input(const QByteArray &bytes)
{
    m_core->input(bytes.constData(), int(bytes.size()));
}

void FaxModem::callEvent(ModemCallEvent event)
{
    m_core->callEvent(event);
}

void FaxModem::rx(const std::int16_t *samples, int count)
{
    m_core->rx(samples, count);
}

void FaxModem::tx(std::int16_t *samples, int count)
{
    m_core->tx(samples, count);
}

} // namespace tollvane::fax
