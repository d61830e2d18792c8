#include "app/LineProviders.h"

#include "line/sim/SimProvider.h"
#include "line/sip/SipProvider.h"

namespace tollvane::app {

void registerLineProviders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    line::sim::registerSimProvider();
    line::sip::registerSipProvider();
}

} // namespace tollvane::app
