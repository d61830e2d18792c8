#pragma once

#include "line/service/WaveBackends.h"

#include <QString>

#include <memory>

// The sound card lives in module "sound" (libtollvane-sound.so): Qt Multimedia and the
// sound server's libraries behind it are loaded the first time something plays or
// records on the card, not when the program starts. This is the table the module hands
// out; the program reaches it only through the functions of WaveBackends.h.
//
// The module shares no state with the program: it gets what it needs through these
// arguments, and what it gives back (the backends) calls into the program only through
// the backend's own callbacks (blockFinished, readable), which the program sets.
namespace tollvane::line::detail {

// Raised whenever the table changes shape, so that a stale module is refused rather
// than called wrongly.
constexpr int kSoundCardModuleVersion = 1;

struct SoundCardModule {
    int version;
    // As querySoundCardOutput ... makeSoundCardInput in WaveBackends.h.
    WaveResult (*queryOutput)(const WaveFormat &format);
    WaveResult (*makeOutput)(const WaveFormat &format, std::unique_ptr<OutputBackend> *backend);
    WaveResult (*queryInput)(const WaveFormat &format);
    WaveResult (*makeInput)(const WaveFormat &format, std::unique_ptr<InputBackend> *backend);
    // The default microphone's name as the system shows it ("" when there is none).
    QString (*inputName)();
};

} // namespace tollvane::line::detail
