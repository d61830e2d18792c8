#pragma once

#include "line/sip/SipConfig.h"

#include <re.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

// The SIP line's binding at its registrar, on the provider's libre thread.
//
// What a user's account needs beyond a REGISTER now and then:
// - behind a NAT the registrar sees another address than ours (Via `received`/`rport`):
//   the Contact is registered again at once with that address, the binding made with
//   the private one withdrawn, and the default lifetime is shorter, since a router
//   forgets an idle mapping within minutes;
// - while registered a keep-alive goes to the registrar every 25 s (CRLF CRLF, which
//   keeps a router's mapping and a TCP connection open);
// - wrong credentials (a second challenge, 403) stop the attempts: they are retried after
//   1, 2, 4 ... up to 30 minutes, so a provider's intrusion protection does not lock the
//   account, or at once when the settings change (restart());
// - a registrar that does not answer is retried after 15 s, 30 s ... up to 30 minutes;
// - a refresh that fails, or a challenge to a refresh (a registrar that restarted and
//   lost our binding), registers afresh at once instead of at the next period;
// - stop() withdraws the binding (REGISTER with expires 0), so calls are not sent to a
//   program that is gone.
namespace tollvane::line::sip {

enum class RegistrationState { Registering, Registered, Refused, Unreachable };

struct RegistrationSettings {
    QByteArray registrar;      // request URI, with ";transport=tcp" over TCP
    QByteArray aor;            // our address of record: To and From
    QByteArray contactUser;    // the user part of our Contact
    QByteArray route;          // an outbound proxy's URI, or empty
    std::uint32_t expires = 0; // 0: the default (kDefaultExpires, or kNatExpires behind a NAT)
};

class SipRegistration {
public:
    static constexpr std::uint32_t kDefaultExpires = 600;
    static constexpr std::uint32_t kNatExpires = 120;
    static constexpr int kKeepAliveMs = 25000;

    // `onState` runs on the libre thread at every change and at every successful
    // refresh, with the registrar's reason or the error (never a credential).
    using StateHandler = std::function<void(RegistrationState state, const QString &why)>;
    SipRegistration(struct sip *sip, RegistrationSettings settings, sip_auth_h *authHandler, void *authArg,
                    StateHandler onState);
    ~SipRegistration();
    SipRegistration(const SipRegistration &) = delete;
    SipRegistration &operator=(const SipRegistration &) = delete;

    // Sends the first REGISTER; an error code when the request cannot be made.
    int start();
    // New settings (telephony.ini changed): forgets the back-off and registers at once.
    int restart(RegistrationSettings settings);
    // Withdraws the binding when there is one; nothing more is sent afterwards.
    void stop();

    RegistrationState state() const { return m_state; }
    bool behindNat() const { return m_behindNat; }
    // The address the registrar sees us at (ours until a NAT is found).
    const sa &contactAddress() const { return m_contact; }
    // REGISTER requests sent so far (challenged ones included).
    int requestsSent() const { return m_sent; }

    // The waits before the next attempt after `count` refusals or failures in a row.
    static std::chrono::seconds refusedWait(int count);
    static std::chrono::seconds unreachableWait(int count);

private:
    static int sendHandler(enum sip_transp tp, const sa *src, const sa *dst, mbuf *mb, void *arg);
    static void responseHandler(int err, const sip_msg *msg, void *arg);
    static void timerHandler(void *arg);
    static void keepAliveHandler(void *arg);

    int newCycle();
    int send();
    void succeeded(const sip_msg *msg);
    void challenged(const sip_msg *msg);
    void failed(const QString &why);
    void refused(const sip_msg *msg, const QString &why);
    void setState(RegistrationState state, const QString &why);
    std::uint32_t wantedExpires() const;
    std::uint32_t grantedExpires(const sip_msg *msg) const;
    void retryIn(std::chrono::milliseconds wait);

    struct sip *m_sip;
    RegistrationSettings m_settings;
    sip_auth_h *m_authHandler;
    void *m_authArg;
    StateHandler m_onState;
    sip_dialog *m_dialog = nullptr;
    sip_auth *m_auth = nullptr;
    struct sip_request *m_request = nullptr;
    tmr m_timer{};
    tmr m_keepAlive{};

    RegistrationState m_state = RegistrationState::Registering;
    bool m_stateReported = false;
    bool m_registered = false;
    bool m_stopping = false;
    bool m_behindNat = false;
    bool m_quickRetryUsed = false; // the one immediate retry after a refresh failed
    int m_challenges = 0;          // challenges answered in this attempt
    int m_refusals = 0;
    int m_failures = 0;
    int m_sent = 0;
    std::uint32_t m_minExpires = 0; // from a 423
    enum sip_transp m_tp = SIP_TRANSP_UDP;
    sa m_local{};      // where our requests leave from
    sa m_contact{};    // the address in our Contact
    sa m_registrar{};  // where the registrar answered from
    sa m_oldContact{}; // a binding to withdraw with the next REGISTER (found a NAT)
    bool m_haveContact = false;
    bool m_withdrawOld = false;
};

} // namespace tollvane::line::sip
