#include "line/service/SoundCardModule.h"
#include "line/service/WaveBackends.h"
#include "platform/Module.h"

#include <QtGlobal>

// The sound card backends, handed over to module "sound" on first use. Loading it maps
// Qt Multimedia and the sound server's libraries, which is why the program does it only
// when something plays or records on the card.
namespace tollvane::line::detail {

namespace {

// Loaded once, on first use. A module that is missing, broken or of another version is
// a machine without a sound card: said once in the log, and every open fails cleanly.
const SoundCardModule *soundCard()
{
    static const SoundCardModule *const table = []() -> const SoundCardModule * {
        try {
            return &module::load<SoundCardModule>("sound", kSoundCardModuleVersion);
        } catch (const module::ModuleError &e) {
            qWarning("No sound card: %s", qUtf8Printable(e.message()));
        }
        return nullptr;
    }();
    return table;
}

} // namespace

WaveResult querySoundCardOutput(const WaveFormat &format)
{
    const SoundCardModule *card = soundCard();
    return card ? card->queryOutput(format) : WaveResult::NoOutputDevice;
}

WaveResult makeSoundCardOutput(const WaveFormat &format, std::unique_ptr<OutputBackend> *backend)
{
    const SoundCardModule *card = soundCard();
    return card ? card->makeOutput(format, backend) : WaveResult::NoOutputDevice;
}

WaveResult querySoundCardInput(const WaveFormat &format)
{
    const SoundCardModule *card = soundCard();
    return card ? card->queryInput(format) : WaveResult::NoInputDevice;
}

WaveResult makeSoundCardInput(const WaveFormat &format, std::unique_ptr<InputBackend> *backend)
{
    const SoundCardModule *card = soundCard();
    return card ? card->makeInput(format, backend) : WaveResult::NoInputDevice;
}

QString soundCardInputName()
{
    const SoundCardModule *card = soundCard();
    return card ? card->inputName() : QString();
}

} // namespace tollvane::line::detail
