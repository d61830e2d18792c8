#include "app/LineProviders.h"

#include "line/service/TelephonyService.h"
#include "line/sim/SimProvider.h"
#include "line/sip/RegisterSip.h"

namespace tollvane::app {

void registerLineProviders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    line::sim::registerSimProvider();
    line::sip::registerSipProvider();
    // Start the service (and its providers' threads) now, from the home folder's
    // telephony.ini: the providers come up while the windows are being made.
    line::TelephonyService::instance();
}

} // namespace tollvane::app
