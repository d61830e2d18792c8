#pragma once

#include "line/service/LineProvider.h"
#include "line/sip/SipConfig.h"

#include <QString>

#include <memory>

// The interface of the "sip" module (libtollvane-sip.so), which holds the SIP stack
// (libre, and OpenSSL under it) and the line's signal processing (spandsp). The program
// loads it only when telephony.ini names a SIP line, so a program without one never maps
// those libraries. This header is all the program sees of it: it names none of them.
//
// The module carries its own copy of the line code. What it does that must reach the
// program goes through what the program hands it: the provider's ProviderEvents (the
// service) and each call's CallAudio::wake (the program's wake-up hub).
namespace tollvane::line::sip {

// Raised whenever this interface or a type it passes (SipLineConfig, LineProvider,
// CallAudio) changes shape: a module from another build is refused rather than used.
constexpr int kSipModuleVersion = 2;

struct SipModule {
    int version; // kSipModuleVersion as the module was built
    // The line's provider, not started yet; the caller owns it. Never throws (the
    // program's catch clauses would not know the module's copies of our exception
    // types): on failure it returns null with the reason in `*error`.
    std::unique_ptr<LineProvider> (*create)(const SipLineConfig &config, QString *error);
};

} // namespace tollvane::line::sip
