#pragma once

#include "fax/engine/FaxEndpoint.h"
#include "fax/engine/FaxModem.h"

// The interface of module "faxengine": spandsp's fax end behind FaxEndpointCore and its
// class 1 modem behind FaxModemCore. The
// module never lets an exception out; failures end the call through the observer.
namespace tollvane::fax {

constexpr int kFaxEngineModuleVersion = 2;

struct FaxEngineModule {
    int version; // kFaxEngineModuleVersion of the build that made the module
    FaxEndpointCore *(*create)(const FaxEndpointConfig &config, FaxEndpointObserver *observer);
    FaxModemCore *(*createModem)(FaxModemHost *host);
};

} // namespace tollvane::fax
