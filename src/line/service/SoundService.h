#pragma once

#include "line/service/WaveDevice.h"

#include <QObject>
#include <QString>

#include <memory>

// Simple sound playback: a wave file by name on the sound card, in the background.
// A new sound replaces the one playing; an empty name stops. Nothing is played, and
// nothing reported, for a missing or unreadable file, a format the device cannot play,
// or a machine without sound output; there is no fallback sound. GUI thread only.
namespace tollvane::line {

class SoundService : public QObject {
public:
    // `deviceId`: the sound card normally; tests use kNullWaveDevice.
    explicit SoundService(int deviceId = kWaveMapper, QObject *parent = nullptr);
    ~SoundService() override;

    // The process's service (on the sound card), created on first use.
    static SoundService &instance();

    // Returns at once; true when the sound started.
    bool play(const QString &fileName);
    void stop();
    bool playing() const;

private:
    void finished(WaveBuffer *buffer);

    int m_deviceId;
    std::unique_ptr<WaveOutput> m_output;
    std::unique_ptr<WaveBuffer> m_buffer;
    std::unique_ptr<QObject> m_context; // a new one per sound: notices of a replaced one die with it
};

} // namespace tollvane::line
