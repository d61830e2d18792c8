#pragma once

#include "fax/engine/FaxEndpoint.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The far end as a fax machine: one FaxEndpoint driven by what our line sends, frame by
// frame, answering each frame heard with a frame of its own. Every page and the end are
// printed as JSON events.
namespace tollvane::phone {

struct FarFaxSpec {
    bool send = false; // else receive
    bool calling = false;
    QString file;
    QString id;
    bool ecm = true;
};

class FarFax : public fax::FaxEndpointObserver {
public:
    using Print = std::function<void(const QJsonObject &)>;
    FarFax(const FarFaxSpec &spec, Print print);
    ~FarFax() override;

    void start();
    // Our line's audio (whole frames); returns what the far end sends back, as many samples.
    std::vector<std::int16_t> heard(const std::int16_t *samples, int count);
    void callEnded();
    bool finished() const { return m_ended; }
    const fax::FaxResult &result() const { return m_result; }

private:
    void faxRemoteId(const QString &id) override { m_remote = id; }
    void faxNegotiated(int bitRate, bool ecm) override;
    void faxPageDone(const fax::FaxPageInfo &page) override;
    void faxEnded(const fax::FaxResult &result) override;

    FarFaxSpec m_spec;
    Print m_print;
    std::unique_ptr<fax::FaxEndpoint> m_endpoint;
    QString m_remote;
    int m_bitRate = 0;
    bool m_ecm = false;
    bool m_ended = false;
    fax::FaxResult m_result;
};

} // namespace tollvane::phone
