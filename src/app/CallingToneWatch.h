#pragma once

#include <functional>
#include <memory>

namespace tollvane::line {
struct CallAudio;
class FaxCallingTone;
} // namespace tollvane::line

// Listens to an answered call for a calling fax machine's CNG while the voice menu waits
// for a key (the greeting plays or the caller's reply window is open): a fax machine
// cannot press "2". It reads the call's incoming audio only while `listening` says so,
// which must be false before anything else takes that audio (a recording, the fax
// engine): the queue has one reader. GUI thread.
namespace tollvane::app {

class CallingToneWatch {
public:
    CallingToneWatch();
    ~CallingToneWatch();
    CallingToneWatch(const CallingToneWatch &) = delete;
    CallingToneWatch &operator=(const CallingToneWatch &) = delete;

    // Starts watching `audio`; `listening` is asked before each read, `heard` runs once
    // when a fax machine has been heard (the watch then stops).
    void start(std::shared_ptr<line::CallAudio> audio, std::function<bool()> listening,
               std::function<void()> heard);
    void stop();
    bool watching() const { return m_token != 0; }

private:
    void wake();

    std::shared_ptr<line::CallAudio> m_audio;
    std::unique_ptr<line::FaxCallingTone> m_tone;
    std::function<bool()> m_listening;
    std::function<void()> m_heard;
    int m_token = 0;
};

} // namespace tollvane::app
