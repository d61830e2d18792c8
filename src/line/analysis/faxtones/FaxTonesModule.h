#pragma once

#include <cstdint>

// The interface of module "faxtones": spandsp's modem connect-tone detector, set to a
// calling fax machine's CNG. Plain C types only, so neither side needs spandsp's header.
namespace tollvane::line {

struct FaxTonesCng;

constexpr int kFaxTonesModuleVersion = 1;

struct FaxTonesModule {
    int version; // kFaxTonesModuleVersion of the build that made the module

    // `heard` is called from inside cngFeed each time a CNG burst is recognised.
    FaxTonesCng *(*cngCreate)(void (*heard)(void *user), void *user);
    void (*cngFeed)(FaxTonesCng *cng, const std::int16_t *samples, int count);
    void (*cngFree)(FaxTonesCng *cng);
};

} // namespace tollvane::line
