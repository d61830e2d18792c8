#include "line/analysis/faxtones/FaxTonesModule.h"

#include "platform/Module.h"

extern "C" {
#include <spandsp.h>
}

// Module "faxtones": the only place the call console's tone watch meets spandsp.
namespace tollvane::line {

struct FaxTonesCng {
    modem_connect_tones_rx_state_t *rx = nullptr;
    void (*heard)(void *user) = nullptr;
    void *user = nullptr;
};

namespace {

void report(void *user, int code, int, int)
{
    auto *cng = static_cast<FaxTonesCng *>(user);
    if (code == MODEM_CONNECT_TONES_FAX_CNG && cng->heard)
        cng->heard(cng->user);
}

FaxTonesCng *cngCreate(void (*heard)(void *user), void *user)
{
    auto *cng = new FaxTonesCng;
    cng->heard = heard;
    cng->user = user;
    cng->rx = modem_connect_tones_rx_init(nullptr, MODEM_CONNECT_TONES_FAX_CNG, report, cng);
    return cng;
}

void cngFeed(FaxTonesCng *cng, const std::int16_t *samples, int count)
{
    modem_connect_tones_rx(cng->rx, samples, count);
}

void cngFree(FaxTonesCng *cng)
{
    modem_connect_tones_rx_free(cng->rx);
    delete cng;
}

const FaxTonesModule kModule{kFaxTonesModuleVersion, cngCreate, cngFeed, cngFree};

} // namespace
} // namespace tollvane::line

TOLLVANE_MODULE_ENTRY(faxtones, tollvane::line::kModule)
