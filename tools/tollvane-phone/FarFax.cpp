#include "FarFax.h"

#include <QDir>

namespace tollvane::phone {

FarFax::FarFax(const FarFaxSpec &spec, Print print) : m_spec(spec), m_print(std::move(print))
{
    fax::FaxEndpointConfig c;
    c.calling = spec.calling;
    c.direction = spec.send ? fax::FaxDirection::Send : fax::FaxDirection::Receive;
    c.localId = spec.id.toLatin1();
    c.ecm = spec.ecm;
    (spec.send ? c.sendFile : c.receiveFile) = spec.file;
    // Not the program's home: its start-up clears the fax temporaries there.
    c.tempFolder = QDir::temp().absoluteFilePath(QStringLiteral("tollvane-phone"));
    m_endpoint = std::make_unique<fax::FaxEndpoint>(c, this);
}

FarFax::~FarFax() = default;

void FarFax::start()
{
    QJsonObject o{
        {QStringLiteral("event"),
         m_spec.send ? QStringLiteral("fax-sending") : QStringLiteral("fax-receiving")},
        {QStringLiteral("file"), m_spec.file},
        {QStringLiteral("as"), m_spec.calling ? QStringLiteral("caller") : QStringLiteral("answerer")}};
    m_print(o);
    m_endpoint->start();
}

std::vector<std::int16_t> FarFax::heard(const std::int16_t *samples, int count)
{
    std::vector<std::int16_t> out(std::size_t(std::max(count, 0)));
    if (m_ended || count <= 0)
        return out;
    m_endpoint->rx(samples, count);
    m_endpoint->tx(out.data(), count);
    return out;
}

void FarFax::callEnded()
{
    if (!m_ended)
        m_endpoint->callEnded();
}

void FarFax::faxNegotiated(int bitRate, bool ecm)
{
    m_bitRate = bitRate;
    m_ecm = ecm;
}

void FarFax::faxPageDone(const fax::FaxPageInfo &page)
{
    m_print({{QStringLiteral("event"), QStringLiteral("fax-page")},
             {QStringLiteral("page"), page.page},
             {QStringLiteral("confirmed"), page.confirmed},
             {QStringLiteral("rows"), page.rows},
             {QStringLiteral("bad-rows"), page.badRows},
             {QStringLiteral("width"), page.width},
             {QStringLiteral("resolution"), page.fine ? QStringLiteral("fine") : QStringLiteral("standard")},
             {QStringLiteral("bit-rate"), m_bitRate},
             {QStringLiteral("ecm"), m_ecm}});
}

void FarFax::faxEnded(const fax::FaxResult &result)
{
    m_ended = true;
    m_result = result;
    m_print({{QStringLiteral("event"), QStringLiteral("fax-result")},
             {QStringLiteral("ok"), result.success()},
             {QStringLiteral("result"), result.success() ? QStringLiteral("OK") : result.text},
             {QStringLiteral("pages"), result.pages},
             {QStringLiteral("bit-rate"), m_bitRate},
             {QStringLiteral("ecm"), m_ecm},
             {QStringLiteral("remote"), m_remote}});
}

} // namespace tollvane::phone
