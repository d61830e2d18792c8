#pragma once

#include "line/service/WaveFormat.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// Wave output and input in the shape of the platform's waveOut/waveIn functions:
// open a device with a format and a callback, prepare buffers, queue them (write /
// addBuffer), start, stop, reset, close. Buffers come back through the callback.
//
// Device ids:
//   kWaveMapper (-1)   the sound card (Qt Multimedia, the default output or input);
//                      output takes any PCM format and converts it to the card's.
//   kNullWaveDevice    plays nothing and records silence, both in real time (tests,
//                      machines without sound where a pace is still wanted).
//   > 0                the audio of a call, from TelephonyService::getId "wave/out" /
//                      "wave/in": output takes any PCM format and converts it to the
//                      line's 8000/s 16-bit mono; input records in exactly that format.
//                      One output and one input per call at a time.
//
// Every notice (Opened, Done, Closed) is posted to the owner's `context` object and
// runs the callback from the event loop, in the order the device produced them, never
// inside the call that caused it. Notices still queued when `context` is destroyed are
// dropped. Nothing of a closed or destroyed device wakes up afterwards; while no device
// is open no timer or thread of this layer runs.
//
// Buffers stay owned by the caller and must live until they come back (Done) and are
// unprepared, as with the platform's buffer headers.
namespace tollvane::line {

constexpr int kWaveMapper = -1;
constexpr int kNullWaveDevice = -2;

enum class WaveResult {
    Ok = 0,
    BadDeviceId,
    NoOutputDevice,
    NoInputDevice,
    Allocated,
    BadFormat,
    StillPlaying,
    Unprepared,
    InvalidHandle,
    InvalidParameter,
    DeviceError,
};

// The platform's text for a result, as shown to the user in wave errors.
QString waveErrorText(WaveResult result);

struct WaveBuffer {
    QByteArray data;             // output: the bytes to play; input: room to record into (its size)
    qsizetype bytesRecorded = 0; // input: bytes filled when it comes back
    std::uintptr_t user = 0;     // the owner's own value
    // Kept by the device.
    bool prepared = false;
    bool queued = false;
    bool done = false;
};

enum class WaveNoticeKind { Opened, Done, Closed };

struct WaveNotice {
    WaveNoticeKind kind;
    WaveBuffer *buffer = nullptr; // Done: the buffer that came back
    // Done: output, the bytes played (0 for a block handed back unplayed by reset or a
    // gone call); input, the bytes recorded (also in buffer->bytesRecorded).
    qsizetype bytes = 0;
};

using WaveCallback = std::function<void(const WaveNotice &)>;

class WaveOutput {
public:
    // Whether `deviceId` can play `format` (the format query; nothing is opened).
    static WaveResult query(int deviceId, const WaveFormat &format);
    // Opens the device; Opened follows as a notice. `context` must not be null.
    static WaveResult open(int deviceId, const WaveFormat &format, QObject *context, WaveCallback callback,
                           std::unique_ptr<WaveOutput> *device);

    // Destroying an open device stops it without notices.
    ~WaveOutput();

    WaveResult prepare(WaveBuffer *buffer);
    WaveResult unprepare(WaveBuffer *buffer); // StillPlaying while queued
    // Queues a prepared buffer; blocks play in order, each comes back Done once played
    // (for a call: once the provider has sent its last frame).
    WaveResult write(WaveBuffer *buffer);
    // Stops playing; every queued buffer comes back Done (bytes 0), in order.
    WaveResult reset();
    // StillPlaying while buffers are queued; else closes, Closed follows.
    WaveResult close();

    int deviceId() const;
    // The format played to the device (after conversion).
    WaveFormat deviceFormat() const;

    struct Impl;

private:
    explicit WaveOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

class WaveInput {
public:
    static WaveResult query(int deviceId, const WaveFormat &format);
    static WaveResult open(int deviceId, const WaveFormat &format, QObject *context, WaveCallback callback,
                           std::unique_ptr<WaveInput> *device);
    ~WaveInput();

    WaveResult prepare(WaveBuffer *buffer);
    WaveResult unprepare(WaveBuffer *buffer);
    // Queues an empty buffer; recorded bytes fill the first queued buffer, which comes
    // back Done when full.
    WaveResult addBuffer(WaveBuffer *buffer);
    WaveResult start();
    // Stops recording; the buffer being filled comes back with what it holds, the
    // empty ones stay queued.
    WaveResult stop();
    // Stops recording; every queued buffer comes back, the one being filled with what
    // it holds, the others empty.
    WaveResult reset();
    WaveResult close(); // StillPlaying while buffers are queued

    int deviceId() const;

    struct Impl;

private:
    explicit WaveInput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace tollvane::line
