#include "fax/engine/TApdAbstractFax.h"

#include "fax/engine/FaxComponentEngine.h"
#include "line/port/TApdComPort.h"

namespace tollvane::fax {

namespace {
constexpr int kStationIdMax = 20;
}

TApdAbstractFax::TApdAbstractFax(line::TComponentOwner *owner)
    : line::TApdComponent(owner)
{
}

TApdAbstractFax::~TApdAbstractFax() = default;

void TApdAbstractFax::SetStationID(const QString &id)
{
    m_stationId = id.left(kStationIdMax);
}

void TApdAbstractFax::Notification(line::TApdComponent *component, TOperation operation)
{
    if (operation == TOperation::opRemove && component == static_cast<line::TApdComponent *>(ComPort)) {
        m_engine->portGone();
        ComPort = nullptr;
    }
}

bool TApdAbstractFax::InProgress() const
{
    return m_engine->inProgress();
}

QString TApdAbstractFax::RemoteID() const
{
    return m_engine->call().remoteId;
}

int TApdAbstractFax::BitRate() const
{
    return m_engine->call().bitRate;
}

bool TApdAbstractFax::ErrorCorrection() const
{
    return m_engine->call().ecm;
}

int TApdAbstractFax::LastError() const
{
    return m_engine->call().error;
}

QString TApdAbstractFax::LastErrorText() const
{
    return m_engine->call().errorText;
}

void TApdAbstractFax::CancelFax()
{
    m_engine->cancel();
}

} // namespace tollvane::fax
