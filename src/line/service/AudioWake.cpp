#include "line/service/AudioWake.h"

#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <vector>

namespace tollvane::line {

namespace {

std::atomic<AudioWakeHub *> g_hub{nullptr};

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WakeEvent : public QEvent {
public:
    explicit WakeEvent(CallAudio *audio) : QEvent(kWakeEvent), audio(audio) {}
    CallAudio *audio;
};

} // namespace

AudioWakeHub::AudioWakeHub(QObject *parent) : QObject(parent)
{
    g_hub.store(this, std::memory_order_release);
}

AudioWakeHub::~AudioWakeHub()
{
    g_hub.store(nullptr, std::memory_order_release);
}

AudioWakeHub &AudioWakeHub::instance()
{
    AudioWakeHub *hub = g_hub.load(std::memory_order_acquire);
    if (!hub)
        hub = new AudioWakeHub(QCoreApplication::instance());
    return *hub;
}

int AudioWakeHub::listen(CallAudio *audio, std::function<void()> onWake)
{
    const int token = m_nextToken++;
    m_listeners.emplace(token, Listener{audio, std::move(onWake)});
    // A wake that was posted for an earlier listener and dropped must not block this one.
    audio->wakePending.store(false, std::memory_order_release);
    audio->listeners.fetch_add(1, std::memory_order_acq_rel);
    return token;
}

void AudioWakeHub::unlisten(int token)
{
    auto it = m_listeners.find(token);
    if (it == m_listeners.end())
        return;
    it->second.audio->listeners.fetch_sub(1, std::memory_order_acq_rel);
    m_listeners.erase(it);
}

void AudioWakeHub::post(CallAudio *audio)
{
    if (audio->listeners.load(std::memory_order_acquire) == 0)
        return;
    if (audio->wakePending.exchange(true, std::memory_order_acq_rel))
        return;
    AudioWakeHub *hub = g_hub.load(std::memory_order_acquire);
    if (!hub) {
        audio->wakePending.store(false, std::memory_order_release);
        return;
    }
    QCoreApplication::postEvent(hub, new WakeEvent(audio));
}

bool AudioWakeHub::event(QEvent *event)
{
    if (event->type() != kWakeEvent)
        return QObject::event(event);
    CallAudio *audio = static_cast<WakeEvent *>(event)->audio;
    std::vector<int> tokens;
    for (const auto &[token, listener] : m_listeners)
        if (listener.audio == audio)
            tokens.push_back(token);
    if (tokens.empty())
        return true; // nobody listens: the address may be stale, leave it alone
    audio->wakePending.store(false, std::memory_order_release);
    // A listener may unlisten itself or others while we run them.
    for (int token : tokens) {
        auto it = m_listeners.find(token);
        if (it == m_listeners.end())
            continue;
        auto onWake = it->second.onWake;
        guarded(onWake);
    }
    return true;
}

} // namespace tollvane::line
