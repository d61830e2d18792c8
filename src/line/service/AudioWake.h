#pragma once

#include "line/service/CallAudio.h"

#include <QObject>

#include <functional>
#include <map>

// The GUI-thread end of CallAudio::wakeConsumer(). Wave devices that move a call's
// audio listen here; a provider's wake becomes one posted event to the hub, which runs
// the listeners of that call. The posted event carries only the CallAudio's address:
// the hub looks it up among the calls someone listens to and never touches an address
// nobody listens to any more (the call may be gone by then).
namespace tollvane::line {

class AudioWakeHub : public QObject {
public:
    // GUI thread. Created on first use as a child of the application object.
    static AudioWakeHub &instance();

    // Runs `onWake` on the GUI thread after each wake of `audio` (coalesced). The
    // caller keeps `audio` alive until unlisten. Returns a token for unlisten.
    int listen(CallAudio *audio, std::function<void()> onWake);
    void unlisten(int token);

    // Any thread: what CallAudio::wakeConsumer does.
    static void post(CallAudio *audio);

protected:
    bool event(QEvent *event) override;

private:
    explicit AudioWakeHub(QObject *parent);
    ~AudioWakeHub() override;

    struct Listener {
        CallAudio *audio;
        std::function<void()> onWake;
    };
    std::map<int, Listener> m_listeners;
    int m_nextToken = 1;
};

} // namespace tollvane::line
