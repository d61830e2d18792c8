// spandsp's T.31 class 1 fax modem behind FaxModemCore. Its AT interpreter answers
// the fax program; what it asks of the line goes to the host.
#include "fax/engine/FaxModem.h"

#include <algorithm>
#include <vector>

#include <spandsp.h>

namespace tollvane::fax {

namespace {

class SpandspModem final : public FaxModemCore {
public:
    explicit SpandspModem(FaxModemHost *host) : m_host(host)
    {
        m_t31 = t31_init(nullptr, &SpandspModem::onAtOutput, this, &SpandspModem::onControl, this, nullptr,
                         nullptr);
        span_log_set_level(t31_get_logging_state(m_t31), SPAN_LOG_NONE);
        // Some of T.31's parts log on their own, past the level above: the modem is
        // quiet on the terminal's process's output.
        span_set_message_handler(&SpandspModem::quiet);
        t31_set_transmit_on_idle(m_t31, 1);
    }
    ~SpandspModem() override { t31_free(m_t31); }

    void input(const char *bytes, int count) override
    {
        // The AT interpreter keeps a line of 256 bytes and drops the rest itself, but it
        // is fed in slices so that no single call has to hold much.
        constexpr int kSlice = 256;
        for (int at = 0; at < count; at += kSlice)
            t31_at_rx(m_t31, bytes + at, std::min(kSlice, count - at));
    }

    void callEvent(ModemCallEvent event) override
    {
        int e = AT_CALL_EVENT_HANGUP;
        switch (event) {
        case ModemCallEvent::Alerting:
            e = AT_CALL_EVENT_ALERTING;
            break;
        case ModemCallEvent::Connected:
            e = AT_CALL_EVENT_CONNECTED;
            break;
        case ModemCallEvent::Answered:
            e = AT_CALL_EVENT_ANSWERED;
            break;
        case ModemCallEvent::Busy:
            e = AT_CALL_EVENT_BUSY;
            break;
        case ModemCallEvent::NoAnswer:
            e = AT_CALL_EVENT_NO_ANSWER;
            break;
        case ModemCallEvent::Hangup:
            e = AT_CALL_EVENT_HANGUP;
            break;
        }
        t31_call_event(m_t31, e);
    }

    void rx(const std::int16_t *samples, int count) override
    {
        m_buffer.assign(samples, samples + std::max(count, 0));
        t31_rx(m_t31, m_buffer.data(), count);
    }

    void tx(std::int16_t *samples, int count) override
    {
        const int made = std::max(0, t31_tx(m_t31, samples, count));
        std::fill(samples + std::min(made, count), samples + count, std::int16_t(0));
    }

private:
    static void quiet(int, const char *) {}

    static int onAtOutput(at_state_t *, void *user, const std::uint8_t *buf, std::size_t len)
    {
        static_cast<SpandspModem *>(user)->m_host->modemOutput(
            QByteArray(reinterpret_cast<const char *>(buf), qsizetype(len)));
        return 0;
    }

    static int onControl(t31_state_t *, void *user, int op, const char *num)
    {
        auto *self = static_cast<SpandspModem *>(user);
        switch (op) {
        case AT_MODEM_CONTROL_CALL:
            self->m_host->modemControl(ModemControl::Call, QByteArray(num ? num : ""));
            break;
        case AT_MODEM_CONTROL_ANSWER:
            self->m_host->modemControl(ModemControl::Answer, {});
            break;
        case AT_MODEM_CONTROL_HANGUP:
            self->m_host->modemControl(ModemControl::Hangup, {});
            break;
        case AT_MODEM_CONTROL_OFFHOOK:
            self->m_host->modemControl(ModemControl::OffHook, {});
            break;
        case AT_MODEM_CONTROL_ONHOOK:
            self->m_host->modemControl(ModemControl::OnHook, {});
            break;
        case AT_MODEM_CONTROL_CTS:
            self->m_host->modemControl(reinterpret_cast<std::intptr_t>(num) ? ModemControl::ReadyToReceive
                                                                            : ModemControl::NotReadyToReceive,
                                       {});
            break;
        default:
            break; // DTR, RTS and the like mean nothing on a pseudo-terminal
        }
        return 0;
    }

    FaxModemHost *m_host;
    t31_state_t *m_t31 = nullptr;
    std::vector<std::int16_t> m_buffer;
};

} // namespace

FaxModemCore *createModem(FaxModemHost *host)
{
    return new SpandspModem(host);
}

} // namespace tollvane::fax
