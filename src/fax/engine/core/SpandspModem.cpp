// spandsp's T.31 class 1 fax modem behind FaxModemCore. Its AT interpreter answers
// the fax program; what it asks of the line goes to the host.
#include "fax/engine/FaxModem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#define SPANDSP_EXPOSE_INTERNAL_STRUCTURES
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
        for (int i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (!commandMode()) {
                flushLine();
                // Data (DLE-framed image or HDLC) goes straight through, a byte at a
                // time: its end returns the modem to commands within this same read.
                t31_at_rx(m_t31, &c, 1);
                continue;
            }
            // Command lines are held until they end: the interpreter acts (and echoes)
            // only then, so holding them changes nothing the fax program sees, and
            // lets us refuse what it would wrongly accept.
            if (std::uint8_t(c) == std::uint8_t(m_t31->at_state.p.s_regs[3])) {
                endLine();
                continue;
            }
            if (m_line.size() < kLineCapacity)
                m_line.push_back(c);
        }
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
    static constexpr int kLineCapacity = 256; // the interpreter's own line length

    bool commandMode() const
    {
        const int mode = m_t31->at_state.at_rx_mode;
        return mode == AT_MODE_ONHOOK_COMMAND || mode == AT_MODE_OFFHOOK_COMMAND;
    }

    void flushLine()
    {
        if (!m_line.empty())
            t31_at_rx(m_t31, m_line.data(), int(m_line.size()));
        m_line.clear();
    }

    void endLine()
    {
        if (unknownExtendedCommand()) {
            // spandsp 0.0.6 answers OK to extended commands it does not have; a modem
            // answers ERROR, and fax programs probing a modem rely on that.
            at_state_t *at = &m_t31->at_state;
            if (at->p.echo) {
                const QByteArray echo = QByteArray(m_line.data(), qsizetype(m_line.size())).toUpper() + '\r';
                m_host->modemOutput(echo);
            }
            at_put_response_code(at, AT_RESPONSE_CODE_ERROR);
            m_line.clear();
            return;
        }
        m_line.push_back(char(m_t31->at_state.p.s_regs[3]));
        flushLine();
    }

    // An extended command ("+NAME") of a family spandsp implements only in part, or of
    // none, that is not one it has. Families it implements widely (+C, +V, +A8 ...)
    // are left to it. A dial command takes the rest of the line as its number.
    bool unknownExtendedCommand() const
    {
        static const char *const kKnown[] = {"FAR",   "FCL",  "FCLASS", "FDD",  "FIT",  "FLO", "FMI", "FMM",
                                             "FMR",   "FPR",  "FRH",    "FRM",  "FRS",  "FTH", "FTM", "FTS",
                                             "GCAP",  "GCI",  "GMI",    "GMM",  "GMR",  "GOI", "GSN", "ICF",
                                             "ICLOK", "IDSR", "IFC",    "ILRR", "ILSD", "IPR", "IRTS"};
        static const char kLeftToSpandsp[] = "ACDEMTVW";
        const QByteArray line = QByteArray(m_line.data(), qsizetype(m_line.size())).toUpper();
        const qsizetype start = line.indexOf("AT");
        if (start < 0)
            return false;
        for (qsizetype i = start + 2; i < line.size(); ++i) {
            const char c = line[i];
            if (c == 'D')
                return false;
            if (c != '+')
                continue;
            qsizetype end = i + 1;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end]))))
                ++end;
            const QByteArray name = line.mid(i + 1, end - i - 1);
            if (name.isEmpty())
                return true;
            if (std::strchr(kLeftToSpandsp, name[0]) == nullptr &&
                std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char *k) { return name == k; }))
                return true;
            i = end - 1;
        }
        return false;
    }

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
    std::vector<char> m_line; // the command line being typed
};

} // namespace

FaxModemCore *createModem(FaxModemHost *host)
{
    return new SpandspModem(host);
}

} // namespace tollvane::fax
