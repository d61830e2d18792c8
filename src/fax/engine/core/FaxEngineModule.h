#pragma once

#include "fax/engine/FaxEndpoint.h"

// The interface of module "faxengine": spandsp's fax end, behind FaxEndpointCore. The
// module never lets an exception out; failures end the call through the observer.
namespace tollvane::fax {

constexpr int kFaxEngineModuleVersion = 1;

struct FaxEngineModule {
    int version; // kFaxEngineModuleVersion of the build that made the module
    FaxEndpointCore *(*create)(const FaxEndpointConfig &config, FaxEndpointObserver *observer);
};

} // namespace tollvane::fax
