#pragma once

#include "line/service/CallAudio.h"
#include "line/service/WaveDevice.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What lies under WaveOutput / WaveInput: one backend per kind of device. The front
// ends (WaveOutput.cpp, WaveInput.cpp) keep the buffers, convert the format and post
// the notices; a backend only moves samples. Everything runs on the GUI thread.
namespace tollvane::line::detail {

class OutputBackend {
public:
    virtual ~OutputBackend() = default;
    // The 16-bit format the backend plays; the front end converts to it.
    virtual WaveFormat format() const = 0;
    // One block, played after the ones before it.
    virtual void queue(std::vector<std::int16_t> samples) = 0;
    // Forget every queued block (no blockFinished for them).
    virtual void reset() = 0;
    // Set by the front end: the oldest queued block has been played (true) or was
    // abandoned because the device went away (false). May run inside queue().
    std::function<void(bool played)> blockFinished;
};

class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Up to `max` samples of what has been recorded; 0 when there is nothing now.
    virtual std::size_t read(std::int16_t *dst, std::size_t max) = 0;
    // The source is gone for good: read() will never give more.
    virtual bool ended() const { return false; }
    // How many samples the front end waits for (0: none). A backend that paces itself
    // (the null device) uses it to time its wake-up.
    virtual void want(std::size_t) {}
    // Set by the front end: run (from the event loop) when read() may give more.
    std::function<void()> readable;
};

// Call audio (ids > 0). Null when the id names no call, or the call's output / input
// is taken already (`*inUse` is then true).
std::unique_ptr<OutputBackend> makeLineOutput(int id, bool *inUse);
std::unique_ptr<InputBackend> makeLineInput(int id, bool *inUse);

// The sound card (the system's default output and input), in module "sound"
// (SoundCardModule.h). A machine where that module cannot be loaded has no sound card:
// NoOutputDevice / NoInputDevice.
WaveResult querySoundCardOutput(const WaveFormat &format);
WaveResult makeSoundCardOutput(const WaveFormat &format, std::unique_ptr<OutputBackend> *backend);
WaveResult querySoundCardInput(const WaveFormat &format);
WaveResult makeSoundCardInput(const WaveFormat &format, std::unique_ptr<InputBackend> *backend);
// The default microphone's name as the system shows it ("" when there is none).
QString soundCardInputName();

std::unique_ptr<OutputBackend> makeNullOutput(const WaveFormat &format);
std::unique_ptr<InputBackend> makeNullInput(const WaveFormat &format);

// Preparing and unpreparing a buffer mean the same for input and output: marks on the
// buffer, refused on a closed device or a buffer still queued.
inline WaveResult prepareBuffer(bool open, WaveBuffer *buffer)
{
    if (!open)
        return WaveResult::InvalidHandle;
    if (!buffer)
        return WaveResult::InvalidParameter;
    buffer->prepared = true;
    return WaveResult::Ok;
}

inline WaveResult unprepareBuffer(bool open, WaveBuffer *buffer)
{
    if (!open)
        return WaveResult::InvalidHandle;
    if (!buffer)
        return WaveResult::InvalidParameter;
    if (buffer->queued)
        return WaveResult::StillPlaying;
    buffer->prepared = false;
    return WaveResult::Ok;
}

} // namespace tollvane::line::detail
