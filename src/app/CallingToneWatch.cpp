#include "app/CallingToneWatch.h"

#include "line/analysis/FaxCallingTone.h"
#include "line/service/AudioWake.h"
#include "line/service/CallAudio.h"
#include "platform/Module.h"

#include <QtGlobal>

namespace tollvane::app {

CallingToneWatch::CallingToneWatch() = default;

CallingToneWatch::~CallingToneWatch()
{
    stop();
}

void CallingToneWatch::start(std::shared_ptr<line::CallAudio> audio, std::function<bool()> listening,
                             std::function<void()> heard)
{
    stop();
    if (!audio)
        return;
    try {
        m_tone = std::make_unique<line::FaxCallingTone>();
    } catch (const module::ModuleError &e) {
        // Without the detector the menu still works by key.
        qWarning("%s", qUtf8Printable(e.message()));
        return;
    }
    m_audio = std::move(audio);
    m_listening = std::move(listening);
    m_heard = std::move(heard);
    // What piled up before the answer is not the caller's.
    m_audio->fromLine.clear();
    m_token = line::AudioWakeHub::instance().listen(m_audio.get(), [this] { wake(); });
}

void CallingToneWatch::stop()
{
    if (m_token)
        line::AudioWakeHub::instance().unlisten(m_token);
    m_token = 0;
    m_audio.reset();
    m_tone.reset();
    m_listening = {};
    m_heard = {};
}

void CallingToneWatch::wake()
{
    if (!m_audio || m_audio->ended.load(std::memory_order_acquire)) {
        stop();
        return;
    }
    if (!m_listening || !m_listening())
        return;
    line::AudioFrame frame;
    bool heard = false;
    while (!heard && m_audio->fromLine.pop(frame))
        heard = m_tone->feed(frame.data(), int(frame.size()));
    if (!heard)
        return;
    std::function<void()> onHeard = std::move(m_heard);
    stop();
    if (onHeard)
        onHeard();
}

} // namespace tollvane::app
