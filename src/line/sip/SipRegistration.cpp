#include "line/sip/SipRegistration.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tollvane::line::sip {

namespace {

constexpr int kMaxChallenges = 3; // a registrar that keeps saying "stale" is refusing us
constexpr std::chrono::seconds kLongestWait{30 * 60};

QString reasonOf(const sip_msg *msg)
{
    return QStringLiteral("%1 %2")
        .arg(msg->scode)
        .arg(QString::fromUtf8(msg->reason.p, static_cast<qsizetype>(msg->reason.l)));
}

std::chrono::seconds doubling(std::chrono::seconds first, int count)
{
    const int shift = std::clamp(count - 1, 0, 16);
    return std::min(first * (1 << shift), kLongestWait);
}

struct ContactSearch {
    const QByteArray *user;
    const sa *contact;
    std::uint32_t expires = 0;
    bool found = false;
};

// The registrar lists every binding of our address of record; ours carries its lifetime.
bool findOurContact(const sip_hdr *hdr, const sip_msg *, void *arg)
{
    auto *search = static_cast<ContactSearch *>(arg);
    sip_addr addr{};
    if (sip_addr_decode(&addr, &hdr->val) != 0)
        return false;
    if (pl_strcmp(&addr.uri.user, search->user->constData()) != 0)
        return false;
    sa host{};
    if (sa_set(&host, &addr.uri.host, addr.uri.port) != 0 || !sa_cmp(&host, search->contact, SA_ALL))
        return false;
    pl value{};
    if (msg_param_decode(&addr.params, "expires", &value) == 0) {
        search->expires = pl_u32(&value);
        search->found = true;
    }
    return search->found;
}

} // namespace

SipRegistration::SipRegistration(struct sip *sip, RegistrationSettings settings, sip_auth_h *authHandler,
                                 void *authArg, StateHandler onState)
    : m_sip(sip), m_settings(std::move(settings)), m_authHandler(authHandler), m_authArg(authArg),
      m_onState(std::move(onState))
{
    tmr_init(&m_timer);
    tmr_init(&m_keepAlive);
}

SipRegistration::~SipRegistration()
{
    tmr_cancel(&m_timer);
    tmr_cancel(&m_keepAlive);
    m_request = static_cast<struct sip_request *>(mem_deref(m_request));
    mem_deref(m_dialog);
    mem_deref(m_auth);
}

std::chrono::seconds SipRegistration::refusedWait(int count)
{
    return doubling(std::chrono::seconds(60), count);
}

std::chrono::seconds SipRegistration::unreachableWait(int count)
{
    return doubling(std::chrono::seconds(15), count);
}

int SipRegistration::start()
{
    m_dialog = static_cast<sip_dialog *>(mem_deref(m_dialog));
    m_auth = static_cast<sip_auth *>(mem_deref(m_auth));
    const char *route[] = {m_settings.route.constData()};
    int err =
        sip_dialog_alloc(&m_dialog, m_settings.registrar.constData(), m_settings.aor.constData(), nullptr,
                         m_settings.aor.constData(), m_settings.route.isEmpty() ? nullptr : route,
                         m_settings.route.isEmpty() ? 0 : 1);
    if (!err)
        err = sip_auth_alloc(&m_auth, m_authHandler, m_authArg, false);
    if (!err)
        err = newCycle();
    return err;
}

int SipRegistration::restart(RegistrationSettings settings)
{
    tmr_cancel(&m_timer);
    tmr_cancel(&m_keepAlive);
    m_request = static_cast<struct sip_request *>(mem_deref(m_request));
    m_settings = std::move(settings);
    m_registered = false;
    m_refusals = m_failures = 0;
    m_quickRetryUsed = false;
    m_minExpires = 0;
    setState(RegistrationState::Registering, {});
    return start();
}

void SipRegistration::stop()
{
    tmr_cancel(&m_timer);
    tmr_cancel(&m_keepAlive);
    m_stopping = true;
    m_request = static_cast<struct sip_request *>(mem_deref(m_request));
    if (!m_registered)
        return;
    // The stack keeps the transaction going after we let go of it: the binding is
    // withdrawn while the stack closes.
    m_challenges = 0;
    if (send() == 0)
        m_request = static_cast<struct sip_request *>(mem_deref(m_request));
    m_registered = false;
}

int SipRegistration::newCycle()
{
    // The credentials of the last challenge go along (a registrar may take them and save
    // a round trip); a new challenge is answered afresh in challenged().
    m_challenges = 0;
    return send();
}

std::uint32_t SipRegistration::wantedExpires() const
{
    if (m_stopping)
        return 0;
    std::uint32_t expires = m_settings.expires;
    if (expires == 0)
        expires = m_behindNat ? kNatExpires : kDefaultExpires;
    return std::max(expires, m_minExpires);
}

int SipRegistration::send()
{
    m_request = static_cast<struct sip_request *>(mem_deref(m_request));
    return sip_drequestf(&m_request, m_sip, true, "REGISTER", m_dialog, 0, m_auth, sendHandler,
                         responseHandler, this, "Content-Length: 0\r\n\r\n");
}

int SipRegistration::sendHandler(enum sip_transp tp, const sa *src, const sa *, mbuf *mb, void *arg)
{
    auto *self = static_cast<SipRegistration *>(arg);
    self->m_tp = tp;
    self->m_local = *src;
    if (!self->m_haveContact || !self->m_behindNat)
        self->m_contact = *src;
    self->m_haveContact = true;
    ++self->m_sent;
    const char *transport = sip_transp_param(tp);
    int err =
        mbuf_printf(mb, "Contact: <sip:%s@%J%s>;expires=%u\r\n", self->m_settings.contactUser.constData(),
                    &self->m_contact, transport, self->wantedExpires());
    if (self->m_withdrawOld && !sa_cmp(&self->m_oldContact, &self->m_contact, SA_ALL))
        err |= mbuf_printf(mb, "Contact: <sip:%s@%J%s>;expires=0\r\n",
                           self->m_settings.contactUser.constData(), &self->m_oldContact, transport);
    return err;
}

void SipRegistration::responseHandler(int err, const sip_msg *msg, void *arg)
{
    auto *self = static_cast<SipRegistration *>(arg);
    if (self->m_stopping)
        return;
    if (err || !msg) {
        self->failed(QString::fromLocal8Bit(strerror(err ? err : EPROTO)));
        return;
    }
    if (msg->scode < 200)
        return;
    if (msg->scode < 300) {
        self->succeeded(msg);
        return;
    }
    switch (msg->scode) {
    case 401:
    case 407:
        self->challenged(msg);
        return;
    case 423: {
        const sip_hdr *min = sip_msg_hdr(msg, SIP_HDR_MIN_EXPIRES);
        const std::uint32_t wanted = min ? pl_u32(&min->val) : 0;
        if (wanted > self->wantedExpires() && wanted <= 86400) {
            self->m_minExpires = wanted;
            self->send();
            return;
        }
        break;
    }
    default:
        break;
    }
    if (msg->scode >= 500 && msg->scode < 600)
        self->failed(reasonOf(msg)); // the registrar is there but cannot serve us now
    else
        self->refused(msg, reasonOf(msg));
}

void SipRegistration::succeeded(const sip_msg *msg)
{
    m_registrar = msg->src;
    m_withdrawOld = false;
    // Behind a NAT the registrar saw another address than ours: register the one it saw,
    // which is where calls must come, and give up the private one.
    pl received{}, rport{};
    const bool haveReceived = msg_param_decode(&msg->via.params, "received", &received) == 0;
    const bool haveRport = msg_param_decode(&msg->via.params, "rport", &rport) == 0 && pl_u32(&rport) > 0;
    if (haveReceived || haveRport) {
        sa seen = m_contact;
        if (haveReceived) {
            sa host{};
            if (sa_set(&host, &received, sa_port(&m_contact)) == 0)
                seen = host;
        }
        if (haveRport)
            sa_set_port(&seen, static_cast<std::uint16_t>(pl_u32(&rport)));
        if (!sa_cmp(&seen, &m_contact, SA_ALL)) {
            m_oldContact = m_contact;
            m_withdrawOld = true;
            m_contact = seen;
            if (!m_behindNat) {
                char text[64] = "";
                re_snprintf(text, sizeof text, "%J", &seen);
                qWarning("SIP registration: behind a NAT; the registrar sees us at %s", text);
            }
            m_behindNat = true;
            m_challenges = 0;
            send();
            return;
        }
    }
    m_registered = true;
    m_refusals = m_failures = 0;
    m_quickRetryUsed = false;
    const std::uint32_t granted = grantedExpires(msg);
    // Refreshed before it runs out: at 90 % of the lifetime, and never sooner than 1 s.
    const std::uint64_t refreshMs = std::max<std::uint64_t>(1000, std::uint64_t(granted) * 900);
    tmr_start(&m_timer, refreshMs, timerHandler, this);
    if (!tmr_isrunning(&m_keepAlive))
        tmr_start(&m_keepAlive, kKeepAliveMs, keepAliveHandler, this);
    setState(RegistrationState::Registered, {});
}

std::uint32_t SipRegistration::grantedExpires(const sip_msg *msg) const
{
    ContactSearch search{&m_settings.contactUser, &m_contact};
    sip_msg_hdr_apply(msg, true, SIP_HDR_CONTACT, findOurContact, &search);
    if (search.found && search.expires > 0)
        return search.expires;
    if (pl_isset(&msg->expires) && pl_u32(&msg->expires) > 0)
        return pl_u32(&msg->expires);
    return wantedExpires();
}

void SipRegistration::challenged(const sip_msg *msg)
{
    // The first challenge of an attempt is answered afresh: a refresh carrying the nonce
    // of a registrar that has restarted since is challenged anew and must not look like
    // wrong credentials. A second one without "stale" means they are wrong.
    if (m_challenges == 0)
        sip_auth_reset(m_auth);
    const int err = m_challenges < kMaxChallenges ? sip_auth_authenticate(m_auth, msg) : EAUTH;
    if (err) {
        refused(msg, err == EAUTH ? reasonOf(msg) + QStringLiteral(" (user name or password wrong)")
                                  : reasonOf(msg));
        return;
    }
    ++m_challenges;
    if (send() != 0)
        failed(QStringLiteral("the REGISTER cannot be sent"));
}

void SipRegistration::failed(const QString &why)
{
    const bool wasRegistered = m_registered;
    m_registered = false;
    tmr_cancel(&m_keepAlive);
    if (wasRegistered && !m_quickRetryUsed) {
        // A refresh that failed: the binding may be gone already, so try again now.
        m_quickRetryUsed = true;
        setState(RegistrationState::Registering, why);
        if (newCycle() == 0)
            return;
    }
    ++m_failures;
    setState(RegistrationState::Unreachable, why);
    retryIn(unreachableWait(m_failures));
}

void SipRegistration::refused(const sip_msg *, const QString &why)
{
    m_registered = false;
    tmr_cancel(&m_keepAlive);
    ++m_refusals;
    setState(RegistrationState::Refused, why);
    retryIn(refusedWait(m_refusals));
}

void SipRegistration::retryIn(std::chrono::milliseconds wait)
{
    tmr_start(&m_timer, static_cast<std::uint64_t>(wait.count()), timerHandler, this);
}

void SipRegistration::timerHandler(void *arg)
{
    auto *self = static_cast<SipRegistration *>(arg);
    if (self->m_stopping)
        return;
    if (!self->m_registered)
        self->setState(RegistrationState::Registering, {});
    if (self->newCycle() != 0)
        self->failed(QStringLiteral("the REGISTER cannot be sent"));
}

void SipRegistration::keepAliveHandler(void *arg)
{
    auto *self = static_cast<SipRegistration *>(arg);
    if (!self->m_registered || self->m_stopping)
        return;
    // A double CRLF (RFC 5626): a registrar ignores it; the router on the way keeps our
    // mapping, and a TCP connection stays up.
    if (mbuf *mb = mbuf_alloc(4)) {
        mbuf_write_str(mb, "\r\n\r\n");
        mb->pos = 0;
        sip_send(self->m_sip, nullptr, self->m_tp, &self->m_registrar, mb);
        mem_deref(mb);
    }
    tmr_start(&self->m_keepAlive, kKeepAliveMs, keepAliveHandler, self);
}

void SipRegistration::setState(RegistrationState state, const QString &why)
{
    // Every success is told (a refresh too); other states when they change.
    if (m_stateReported && state == m_state && state != RegistrationState::Registered)
        return;
    m_stateReported = true;
    m_state = state;
    if (m_onState)
        m_onState(state, why);
}

} // namespace tollvane::line::sip
