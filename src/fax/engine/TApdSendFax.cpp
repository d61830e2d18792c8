#include "fax/engine/TApdSendFax.h"

#include "fax/engine/FaxComponentEngine.h"

namespace tollvane::fax {

TApdSendFax::TApdSendFax(line::TComponentOwner *owner) : TApdAbstractFax(owner)
{
    m_engine = std::make_unique<Engine>(this, Engine::Role::Send);
    InsertIntoOwner();
}

TApdSendFax::~TApdSendFax()
{
    RemoveFromOwner();
}

int TApdSendFax::PagesInJob() const
{
    return m_engine->call().pagesInJob;
}

int TApdSendFax::PageInProgress() const
{
    return m_engine->call().pageInProgress;
}

long TApdSendFax::PageBytesSent() const
{
    return m_engine->call().pageBytesSent;
}

long TApdSendFax::PageBytesTotal() const
{
    return m_engine->call().pageBytesTotal;
}

void TApdSendFax::StartSend()
{
    m_engine->startSend(FaxFile, PhoneNumber, DialAttempts, DialRetryWait * 1000);
}

} // namespace tollvane::fax
