#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

// A class 1 fax modem (ITU-T T.31) over call audio: AT commands and data from a fax
// program on one side, 8000/s 16-bit audio on the other. spandsp's T.31 module does
// the work, in module "faxengine". The host carries the bytes to the fax program and
// places, answers and ends the calls the modem asks for. Synchronous, no threads.
namespace tollvane::fax {

// Call: place a call to `number`; ReadyToReceive / NotReadyToReceive: the modem's buffer
// towards the line has room again / is full (clear to send on a serial port), so the
// host stops and resumes taking the fax program's data.
enum class ModemControl { Call, Answer, Hangup, OffHook, OnHook, ReadyToReceive, NotReadyToReceive };
enum class ModemCallEvent { Alerting, Connected, Answered, Busy, NoAnswer, Hangup };

class FaxModemHost {
public:
    virtual ~FaxModemHost() = default;
    // Bytes for the fax program (responses, received data).
    virtual void modemOutput(const QByteArray &bytes) = 0;
    // What the fax program asked of the line; `number` for Call (as dialled).
    virtual void modemControl(ModemControl op, const QByteArray &number) = 0;
};

class FaxModemCore {
public:
    virtual ~FaxModemCore() = default;
    virtual void input(const char *bytes, int count) = 0;
    virtual void callEvent(ModemCallEvent event) = 0;
    virtual void rx(const std::int16_t *samples, int count) = 0;
    virtual void tx(std::int16_t *samples, int count) = 0;
};

class FaxModem {
public:
    // Raises module::ModuleError when the module cannot be loaded.
    explicit FaxModem(FaxModemHost *host);
    ~FaxModem();
    FaxModem(const FaxModem &) = delete;
    FaxModem &operator=(const FaxModem &) = delete;

    // Bytes the fax program wrote.
    void input(const QByteArray &bytes);
    // What happened on the line to the call the modem placed or was offered.
    void callEvent(ModemCallEvent event);
    // Audio from the line, and audio to it (always `count` samples).
    void rx(const std::int16_t *samples, int count);
    void tx(std::int16_t *samples, int count);
    // The fax program went away (closed the port): a fresh modem for the next one.
    void reset();

private:
    FaxModemHost *m_host;
    std::unique_ptr<FaxModemCore> m_core;
};

} // namespace tollvane::fax
