#include "fax/engine/FaxEndpoint.h"

#include "fax/engine/core/FaxEngineModule.h"
#include "platform/Module.h"

#include <QDir>

#include <algorithm>

namespace tollvane::fax {

FaxEndpoint::FaxEndpoint(FaxEndpointConfig config, FaxEndpointObserver *observer)
    : m_config(std::move(config)), m_observer(observer)
{
    if (m_config.tempFolder.isEmpty())
        m_config.tempFolder = faxTemporaryFolder(QDir::currentPath());
    try {
        const auto &engine = module::load<FaxEngineModule>("faxengine", kFaxEngineModuleVersion);
        m_core.reset(engine.create(m_config, m_observer));
    } catch (const module::ModuleError &e) {
        m_failedToLoad = true;
        m_loadError = e.message();
    }
}

FaxEndpoint::~FaxEndpoint() = default;

void FaxEndpoint::start()
{
    if (m_core) {
        m_core->start();
        return;
    }
    if (m_ended)
        return;
    m_ended = true;
    m_observer->faxEnded({FaxEndReason::FileError, 0, m_loadError, 0});
}

int FaxEndpoint::rx(const std::int16_t *samples, int count)
{
    return m_core ? m_core->rx(samples, count) : count;
}

int FaxEndpoint::tx(std::int16_t *samples, int count)
{
    if (m_core)
        return m_core->tx(samples, count);
    std::fill(samples, samples + std::max(count, 0), std::int16_t(0));
    return count;
}

void FaxEndpoint::cancel()
{
    if (m_core)
        m_core->cancel();
}

void FaxEndpoint::callEnded()
{
    if (m_core)
        m_core->callEnded();
}

void FaxEndpoint::setWatchdogArmed(bool armed)
{
    m_config.watchdogArmed = armed;
    if (m_core)
        m_core->setWatchdogArmed(armed);
}

bool FaxEndpoint::finished() const
{
    return m_core ? m_core->finished() : m_ended;
}

FaxPhase FaxEndpoint::phase() const
{
    return m_core ? m_core->phase() : (m_ended ? FaxPhase::Finished : FaxPhase::Idle);
}

} // namespace tollvane::fax
