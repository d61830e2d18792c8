#pragma once

#include "line/service/CallAudio.h"
#include "line/service/LineTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The data channel that a call's communications handle ("comm/datamodem") names: what
// the serial port carries for the fax engine.
//
// On a call that is through (a voice call switched to data mode, a data call) it is the
// call's audio from the start. On a passthrough call it is the line itself, as a class 1
// modem hands it to fax software: nothing is through until the port answers a call that
// rings on it (ATA on RING) or dials one (ATD), and the line reports what became of that
// call. Either way the channel ends when the port lets go of it or the call is gone.
//
// GUI thread only. The telephony service makes and feeds these; the port finds them by
// handle (dataLine()) and the fax components listen to lineEvent.
namespace tollvane::line {

class DataLine : public QObject {
    Q_OBJECT
public:
    enum class Event {
        Ring,      // passthrough: a call rings on the line
        Connected, // a call is through: audio() carries it
        Busy,      // the number dialled is busy
        NoAnswer,  // the number dialled did not answer (or could not be reached)
        HungUp,    // the call that was through, or being dialled, ended
        Closed,    // the channel is gone (port closed, call deallocated)
    };
    Q_ENUM(Event)

    // The service's side of a passthrough line.
    struct Control {
        std::function<LineResult()> answer;
        std::function<LineResult(const QString &)> dial;
        std::function<void()> hangUp;
    };

    // A call that is through already.
    explicit DataLine(std::shared_ptr<CallAudio> audio);
    // A passthrough call: the line itself.
    explicit DataLine(Control control);
    ~DataLine() override;

    bool passthrough() const { return m_passthrough; }
    // A call is through and its audio flows.
    bool through() const { return m_through && !m_closed; }
    bool closed() const { return m_closed; }
    // The audio of the call that is (or was last) through; null before any.
    std::shared_ptr<CallAudio> audio() const { return m_audio; }

    // Passthrough only (OperationUnavail otherwise, InvalidCallState once closed):
    // answer the call ringing now, or else the next one at its first ring.
    LineResult answer();
    // Dial `number` as it is; the result comes as Connected, Busy, NoAnswer or HungUp.
    LineResult dial(const QString &number);
    // End the call that is through or being dialled (or stop waiting to answer); the
    // line stays held.
    void hangUp();
    // The port lets go: a passthrough's call ends, Closed is reported, nothing more
    // moves through this channel.
    void close();

    // ---- for the telephony service
    bool answerArmed() const { return m_answerArmed; }
    void disarm() { m_answerArmed = false; }
    void connectAudio(std::shared_ptr<CallAudio> audio);
    // Ring, Busy, NoAnswer or HungUp.
    void report(Event event);

signals:
    void lineEvent(tollvane::line::DataLine::Event event);

private:
    bool m_passthrough;
    Control m_control;
    std::shared_ptr<CallAudio> m_audio;
    bool m_through = false;
    bool m_closed = false;
    bool m_answerArmed = false;
};

// Data channels by communications handle (the id getId gives for "comm/datamodem").
void registerDataLine(int handle, std::shared_ptr<DataLine> line);
// Closes the channel (Closed is reported) and forgets it.
void unregisterDataLine(int handle);
// Null for an unknown or released handle.
std::shared_ptr<DataLine> dataLine(int handle);

} // namespace tollvane::line
