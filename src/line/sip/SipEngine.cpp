#include "line/sip/SipEngine.h"

#include "line/sip/SdpCheck.h"
#include "line/sip/SipHeaders.h"
#include "line/sip/SipLog.h"

#include "line/service/ProviderRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>

#include <netdb.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tollvane::line::sip {

namespace {

constexpr int kRingPeriodMs = 5000; // like an analogue line: a ring every 5 s
// An exchange gives up on a caller who does not hang up after a while: so does the busy
// tone we play for a call that failed before its answer.
constexpr int kBusyToneMaxMs = 60000;
// How long a dialled call waits for the STUN server's answer before it goes out anyway.
constexpr int kStunWaitMs = 1500;
constexpr std::uint32_t kOfferedMedia = MediaMode::AutomatedVoice | MediaMode::DataModem;

QByteArray bytes(const pl &p)
{
    return p.p ? QByteArray(p.p, static_cast<qsizetype>(p.l)) : QByteArray();
}

QByteArray bodyOf(const sip_msg *msg)
{
    if (!msg || !msg->mb)
        return {};
    return QByteArray(reinterpret_cast<const char *>(mbuf_buf(msg->mb)),
                      static_cast<qsizetype>(mbuf_get_left(msg->mb)));
}

bool hasSdp(const sip_msg *msg)
{
    return msg && msg->mb && mbuf_get_left(msg->mb) > 0 && msg_ctype_cmp(&msg->ctyp, "application", "sdp");
}

// What a final failure answer to our INVITE means for the line.
std::uint32_t disconnectModeOf(std::uint16_t code)
{
    switch (code) {
    case 404:
    case 410:
    case 484:
    case 604:
        return DisconnectMode::BadAddress;
    case 408:
    case 480:
        return DisconnectMode::NoAnswer;
    case 403:
    case 603:
        return DisconnectMode::Reject;
    default:
        return DisconnectMode::Unknown;
    }
}

} // namespace

struct SipEngine::Call {
    // BusyTone: a call dialled with local call progress failed before its answer; the
    // signalling is over but the line plays busy tone until the program hangs up.
    enum class Phase { Offering, Accepted, Answering, Dialing, Ringback, Connected, BusyTone, Ended };

    SipEngine *engine = nullptr;
    ProviderCallId id = 0;
    bool incoming = false;
    Phase phase = Phase::Dialing;
    sipsess *sess = nullptr;
    sdp_session *sdp = nullptr;
    sdp_media *sdpMedia = nullptr;
    bool remoteOffered = false; // the INVITE carried the offer
    bool haveRemote = false;
    bool monitor = false;
    bool ringbackReported = false;
    bool localProgress = false; // see followsCallByListening()
    bool inviteSent = false;
    QString dialledUser;
    tmr stunTimer{};
    int rings = 0;
    tmr ringTimer{};
    tmr busyTimer{};
    tmr cleanupTimer{};
    std::shared_ptr<CallAudio> audio;
    std::unique_ptr<SipMedia> media;

    ~Call()
    {
        tmr_cancel(&ringTimer);
        tmr_cancel(&busyTimer);
        tmr_cancel(&stunTimer);
        tmr_cancel(&cleanupTimer);
        media.reset();
        mem_deref(sess);
        mem_deref(sdp);
    }
};

SipEngine::SipEngine(SipLineConfig config, ProviderEvents *events, SipShared &shared)
    : m_config(std::move(config)), m_events(events), m_shared(shared)
{
    tmr_init(&m_exitTimer);
}

SipEngine::~SipEngine()
{
    tmr_cancel(&m_exitTimer);
    m_calls.clear();
    m_lsnr = static_cast<sip_lsnr *>(mem_deref(m_lsnr));
    m_registration.reset();
    unwatchSettings();
    if (m_sock) {
        sipsess_close_all(m_sock);
        m_sock = static_cast<sipsess_sock *>(mem_deref(m_sock));
    }
    if (m_sip) {
        sip_close(m_sip, true);
        m_sip = static_cast<struct sip *>(mem_deref(m_sip));
    }
    mem_deref(m_dnsc);
    mem_deref(m_queue);
}

bool SipEngine::resolveStun()
{
    // "host", "host:port" or "[v6]:port"; 3478 when no port is given.
    QString host = m_config.stun;
    std::uint16_t port = 3478;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && host.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const uint p = host.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return false;
        port = static_cast<std::uint16_t>(p);
        host.truncate(colon);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QByteArray name = host.toUtf8();
    if (sa_set_str(&m_stunServer, name.constData(), port) == 0)
        return true;
    // A name: looked up once, at start (this thread may wait for it).
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const bool ok = sa_set_sa(&m_stunServer, found->ai_addr) == 0;
    freeaddrinfo(found);
    sa_set_port(&m_stunServer, port);
    return ok;
}

QByteArray SipEngine::contactUser() const
{
    // Behind a NAT a call's Contact names the address the registrar saw, as the
    // registration does, so the far end's requests in the call find their way back
    // (libre takes a whole URI in place of the user part).
    if (!m_registration || !m_registration->behindNat())
        return m_config.user.toUtf8();
    char uri[256] = "";
    re_snprintf(uri, sizeof uri, "sip:%s@%J%s", m_config.user.toUtf8().constData(),
                &m_registration->contactAddress(),
                m_config.transport == Transport::Tcp ? ";transport=tcp" : "");
    return QByteArray(uri);
}

QString SipEngine::uriFor(const QString &user, const QString &host) const
{
    QString uri = QStringLiteral("sip:");
    if (!user.isEmpty())
        uri += user + QLatin1Char('@');
    uri += host;
    if (m_config.transport == Transport::Tcp)
        uri += QLatin1String(";transport=tcp");
    return uri;
}

QString SipEngine::start()
{
    int err = mqueue_alloc(&m_queue, queueHandler, this);
    if (err)
        return QStringLiteral("the SIP line's command queue cannot be set up");

    if (!m_config.address.isEmpty()) {
        if (sa_set_str(&m_laddr, m_config.address.toLatin1().constData(), 0) != 0)
            return QStringLiteral("address %1 is not an IP address").arg(m_config.address);
    } else if (net_default_source_addr_get(AF_INET, &m_laddr) != 0 || sa_is_any(&m_laddr)) {
        sa_set_str(&m_laddr, "127.0.0.1", 0);
    }

    // Name servers for registrars given by name; numeric addresses need none.
    sa servers[4];
    uint32_t count = 4;
    char domain[64] = "";
    if (dns_srv_get(domain, sizeof domain, servers, &count) == 0 && count > 0)
        dnsc_alloc(&m_dnsc, nullptr, servers, count);

    if (!m_config.stun.isEmpty()) {
        m_haveStun = resolveStun();
        if (!m_haveStun)
            qWarning("SIP line %s: the STUN server %s cannot be found; calls use our own address",
                     qPrintable(m_config.name), qPrintable(m_config.stun));
    }

    err = sip_alloc(&m_sip, m_dnsc, 32, 32, 32, "Tollvane", exitHandler, this);
    if (err)
        return QStringLiteral("the SIP stack cannot be set up");
    sip_set_trace_handler(m_sip, traceHandler);
    sa sipAddr = m_laddr;
    sa_set_port(&sipAddr, m_config.port);
    err = sip_transp_add(m_sip, m_config.transport == Transport::Tcp ? SIP_TRANSP_TCP : SIP_TRANSP_UDP,
                         &sipAddr);
    if (err) {
        char text[64];
        re_snprintf(text, sizeof text, "%J", &sipAddr);
        return QStringLiteral("cannot listen for SIP on %1 (%2)")
            .arg(QString::fromLatin1(text), QString::fromLocal8Bit(strerror(err)));
    }
    err = sipsess_listen(&m_sock, m_sip, 32, connectHandler, this);
    if (err)
        return QStringLiteral("cannot take SIP calls");
    err = sip_listen(&m_lsnr, m_sip, true, requestHandler, this);
    if (err)
        return QStringLiteral("cannot answer SIP requests");

    setRoute();
    if (!m_config.registrar.isEmpty()) {
        m_registration = std::make_unique<SipRegistration>(
            m_sip, registrationSettings(), authHandler, this,
            [this](RegistrationState state, const QString &why) { registrationChanged(state, why); });
        if (m_events)
            m_events->lineCondition(0, LineCondition::Registering, {});
        if (m_registration->start() != 0)
            return QStringLiteral("the registration cannot start");
    }
    watchSettings();
    return {};
}

// --- commands from the GUI side

void SipEngine::queueHandler(int id, void *data, void *arg)
{
    std::unique_ptr<CommandData> command(static_cast<CommandData *>(data));
    static_cast<SipEngine *>(arg)->command(static_cast<Command>(id), command ? *command : CommandData{});
}

void SipEngine::command(Command command, const CommandData &data)
{
    if (m_stopping)
        return;
    auto it = m_calls.find(data.call);
    Call *call = it == m_calls.end() ? nullptr : it->second.get();
    switch (command) {
    case Command::Open:
    case Command::Close:
        break; // the flag lives in SipShared
    case Command::MakeCall:
        makeCall(data);
        break;
    case Command::Accept:
        if (call && call->phase == Call::Phase::Offering) {
            call->phase = Call::Phase::Accepted;
            report(*call, CallStateBit::Accepted);
        }
        break;
    case Command::Answer:
        if (call)
            answer(*call);
        break;
    case Command::Drop:
        if (call)
            drop(*call);
        break;
    case Command::Release:
        release(data.call);
        break;
    case Command::MonitorDigits:
        if (call) {
            call->monitor = (data.value & DigitMode::Dtmf) != 0;
            if (call->media)
                call->media->setDigitDetection(call->monitor);
        }
        break;
    case Command::Stop:
        shutdown();
        break;
    }
}

void SipEngine::shutdown()
{
    m_stopping = true;
    // Calls end properly (BYE, CANCEL, or a final answer) and the registration is
    // withdrawn; the stack says when its transactions are through.
    for (auto &[id, call] : m_calls) {
        if (call->media)
            call->media->stop();
        if (call->audio) {
            call->audio->ended.store(true, std::memory_order_release);
            call->audio->wakeConsumer();
        }
        if (call->sess && call->incoming && call->phase != Call::Phase::Connected &&
            call->phase != Call::Phase::Ended)
            sipsess_reject(call->sess, 480, "Temporarily Unavailable", nullptr);
        call->sess = static_cast<sipsess *>(mem_deref(call->sess));
    }
    // The binding goes, so calls are not sent to a program that has gone.
    if (m_registration)
        m_registration->stop();
    unwatchSettings();
    // The session socket stays until the loop has ended, so the BYEs and CANCELs just
    // started can finish.
    sip_close(m_sip, false);
    tmr_start(&m_exitTimer, 1000, forceExit, this);
}

void SipEngine::exitHandler(void *)
{
    re_cancel();
}

void SipEngine::forceExit(void *)
{
    re_cancel();
}

// --- timing of the answer to an INVITE

void SipEngine::traceHandler(bool tx, enum sip_transp, const sa *, const sa *, const uint8_t *pkt, size_t len,
                             void *arg)
{
    auto *self = static_cast<SipEngine *>(arg);
    if (!self || !pkt)
        return;
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(pkt),
                                                    static_cast<qsizetype>(std::min<size_t>(len, 4096)));
    const bool invite = !tx && text.startsWith("INVITE ");
    const bool ringing = tx && text.startsWith("SIP/2.0 180");
    if (!invite && !ringing)
        return;
    QByteArray callId;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("call-id:") || l.toLower().startsWith("i:")) {
            callId = l.mid(l.indexOf(':') + 1).trimmed();
            break;
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (invite) {
        if (self->m_inviteSeen.size() > 64)
            self->m_inviteSeen.clear();
        self->m_inviteSeen.emplace(callId, now);
        return;
    }
    auto it = self->m_inviteSeen.find(callId);
    if (it == self->m_inviteSeen.end())
        return;
    const double ms = std::chrono::duration<double, std::milli>(now - it->second).count();
    self->m_inviteSeen.erase(it);
    std::lock_guard lock(self->m_shared.mutex);
    ++self->m_shared.stats.invites;
    self->m_shared.stats.ringingMsSum += ms;
    self->m_shared.stats.ringingMsMax = std::max(self->m_shared.stats.ringingMsMax, ms);
}

// --- registration

int SipEngine::authHandler(char **user, char **password, const char *, void *arg)
{
    auto *self = static_cast<SipEngine *>(arg);
    const QByteArray u =
        (self->m_config.authUser.isEmpty() ? self->m_config.user : self->m_config.authUser).toUtf8();
    const QByteArray p = self->m_config.password.toUtf8();
    int err = str_dup(user, u.constData());
    err |= str_dup(password, p.constData());
    return err;
}

void SipEngine::registrationChanged(RegistrationState state, const QString &why)
{
    m_shared.registered.store(state == RegistrationState::Registered);
    if (state == RegistrationState::Registered) {
        std::lock_guard lock(m_shared.mutex);
        ++m_shared.stats.registrations;
    } else if (state != RegistrationState::Registering) {
        // The reason, never the credentials.
        qWarning("SIP line %s: registration %s (%s)", qPrintable(m_config.name),
                 state == RegistrationState::Refused ? "refused" : "failed", qPrintable(why));
    }
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.stats.registerRequests = m_registration ? m_registration->requestsSent() : 0;
    }
    if (!m_events || (m_conditionReported && state == m_lastCondition && why == m_lastConditionWhy))
        return;
    m_conditionReported = true;
    m_lastCondition = state;
    m_lastConditionWhy = why;
    switch (state) {
    case RegistrationState::Registering:
        m_events->lineCondition(0, LineCondition::Registering, why);
        break;
    case RegistrationState::Registered:
        m_events->lineCondition(0, LineCondition::Registered, {});
        break;
    case RegistrationState::Refused:
        m_events->lineCondition(0, LineCondition::Refused, why);
        break;
    case RegistrationState::Unreachable:
        m_events->lineCondition(0, LineCondition::Unreachable, why);
        break;
    }
}

void SipEngine::watchSettings()
{
    if (m_config.settingsFile.isEmpty() || m_settingsWatch >= 0)
        return;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    // The folder, not the file: editors replace a file by renaming a new one over it.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_config.settingsFile).absolutePath());
    if (inotify_add_watch(fd, folder.constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0 ||
        fd_listen(fd, FD_READ, settingsHandler, this) != 0) {
        ::close(fd);
        return;
    }
    m_settingsWatch = fd;
}

void SipEngine::unwatchSettings()
{
    if (m_settingsWatch < 0)
        return;
    fd_close(m_settingsWatch);
    ::close(m_settingsWatch);
    m_settingsWatch = -1;
}

void SipEngine::settingsHandler(int, void *arg)
{
    auto *self = static_cast<SipEngine *>(arg);
    const QByteArray name = QFile::encodeName(QFileInfo(self->m_config.settingsFile).fileName());
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(self->m_settingsWatch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len && name == event->name)
                ours = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (ours && !self->m_stopping)
        self->reloadSettings();
}

void SipEngine::reloadSettings()
{
    SipLineConfig fresh;
    try {
        checkPrivateFile(m_config.settingsFile);
        bool found = false;
        for (const ProviderConfig &section : readTelephonyIni(m_config.settingsFile)) {
            if (section.section.compare(m_config.section, Qt::CaseInsensitive) == 0) {
                fresh = parseSipLine(section);
                found = true;
                break;
            }
        }
        if (!found)
            return; // the line's section is gone: it keeps what it has until the next start
    } catch (const std::exception &e) {
        qWarning("SIP line %s: the changed settings are not used: %s", qPrintable(m_config.name), e.what());
        return;
    }
    const bool changed = fresh.registrar != m_config.registrar || fresh.user != m_config.user ||
                         fresh.authUser != m_config.authUser || fresh.password != m_config.password ||
                         fresh.domain != m_config.domain || fresh.expires != m_config.expires ||
                         fresh.outboundProxy != m_config.outboundProxy;
    const bool waiting = m_registration && (m_registration->state() == RegistrationState::Refused ||
                                            m_registration->state() == RegistrationState::Unreachable);
    if (!changed && !waiting)
        return;
    // The account may change while the program runs; where the line listens may not.
    m_config.registrar = fresh.registrar;
    m_config.user = fresh.user;
    m_config.authUser = fresh.authUser;
    m_config.password = fresh.password;
    m_config.domain = fresh.domain;
    m_config.expires = fresh.expires;
    m_config.outboundProxy = fresh.outboundProxy;
    setRoute();
    if (m_config.registrar.isEmpty()) {
        if (m_registration)
            m_registration->stop();
        return;
    }
    qWarning("SIP line %s: the account settings changed; registering again", qPrintable(m_config.name));
    if (!m_registration) {
        m_registration = std::make_unique<SipRegistration>(
            m_sip, registrationSettings(), authHandler, this,
            [this](RegistrationState state, const QString &why) { registrationChanged(state, why); });
        m_registration->start();
    } else {
        m_registration->restart(registrationSettings());
    }
}

void SipEngine::setRoute()
{
    m_routeText.clear();
    if (m_config.outboundProxy.isEmpty())
        return;
    m_routeText = m_config.outboundProxy.toUtf8();
    if (!m_routeText.contains(";lr"))
        m_routeText += ";lr";
    if (m_config.transport == Transport::Tcp && !m_routeText.contains("transport="))
        m_routeText += ";transport=tcp";
}

RegistrationSettings SipEngine::registrationSettings() const
{
    RegistrationSettings settings;
    settings.registrar =
        (m_config.registrar +
         (m_config.transport == Transport::Tcp ? QStringLiteral(";transport=tcp") : QString()))
            .toUtf8();
    settings.aor = (QStringLiteral("sip:") + m_config.user + QLatin1Char('@') + m_config.domain).toUtf8();
    settings.contactUser = m_config.user.toUtf8();
    settings.route = m_routeText;
    settings.expires = m_config.expires;
    return settings;
}

// --- SDP

int SipEngine::newSdp(Call &call)
{
    sa media = m_laddr;
    sa_set_port(&media, call.media->localPort());
    int err = sdp_session_alloc(&call.sdp, &media);
    if (err)
        return err;
    err = sdp_media_add(&call.sdpMedia, call.sdp, sdp_media_audio, call.media->localPort(), sdp_proto_rtpavp);
    if (err)
        return err;
    for (int pt : m_config.codecs) {
        err = sdp_format_add(nullptr, call.sdpMedia, false, pt == kPayloadPcma ? "8" : "0",
                             pt == kPayloadPcma ? "PCMA" : "PCMU", 8000, 1, nullptr, nullptr, nullptr, false,
                             nullptr);
        if (err)
            return err;
    }
    err = sdp_format_add(nullptr, call.sdpMedia, false, "101", telev_rtpfmt, 8000, 1, nullptr, nullptr,
                         nullptr, false, "0-15");
    if (err)
        return err;
    return sdp_media_set_lattr(call.sdpMedia, true, sdp_attr_ptime, "%d", 20);
}

int SipEngine::encodeSdp(Call &call, bool offer, mbuf **desc)
{
    return sdp_encode(desc, call.sdp, offer);
}

bool SipEngine::applySdp(Call &call, const sip_msg *msg, bool offer, QString *why)
{
    QString reason;
    const auto refused = [&](const QString &text) {
        throttledWarning(QStringLiteral("SIP line %1: far end's media refused: %2")
                             .arg(m_config.name, text)
                             .toStdString());
        if (why)
            *why = text;
        return false;
    };
    if (!hasSdp(msg))
        return refused(QStringLiteral("no SDP"));
    // The text first: the port range and the address, which libre would take as given.
    const SdpMedia checked = checkSdpAudio(bodyOf(msg));
    if (!checked.ok)
        return refused(checked.error);
    const size_t pos = msg->mb->pos;
    const int err = sdp_decode(call.sdp, msg->mb, offer);
    msg->mb->pos = pos;
    if (err)
        return refused(QStringLiteral("SDP cannot be read"));
    int payload = -1;
    int eventPt = -1;
    // The far end's formats in its order of preference, among those we take.
    const list *formats = sdp_media_format_lst(call.sdpMedia, false);
    for (le *e = formats ? formats->head : nullptr; e; e = e->next) {
        const auto *fmt = static_cast<const sdp_format *>(e->data);
        if (!fmt)
            continue;
        // PCMU (0) and PCMA (8) are static payload types: their number says it all, and
        // an offer may leave out their rtpmap lines.
        const bool g711 = (fmt->pt == kPayloadPcmu || fmt->pt == kPayloadPcma) &&
                          (fmt->name ? fmt->srate == 8000 : fmt->srate == 0 || fmt->srate == 8000);
        if (payload < 0 && fmt->sup && g711 &&
            std::find(m_config.codecs.begin(), m_config.codecs.end(), fmt->pt) != m_config.codecs.end())
            payload = fmt->pt;
        if (eventPt < 0 && fmt->name && str_casecmp(fmt->name, telev_rtpfmt) == 0 && fmt->pt >= 96 &&
            fmt->pt <= 127)
            eventPt = fmt->pt;
    }
    if (payload < 0)
        return refused(QStringLiteral("no G.711 codec we take (PCMU or PCMA)"));
    sa remote{};
    if (sa_set_str(&remote, checked.address.toLatin1().constData(), checked.port) != 0)
        return refused(QStringLiteral("connection address is not an IP address"));
    call.media->setRemote(remote, payload, eventPt);
    call.haveRemote = true;
    return true;
}

void SipEngine::refuseMedia(const sip_msg *msg, const QString &why)
{
    // RFC 3261 Warning 305 "Incompatible media format" says why, for the far end's log.
    char host[64] = "";
    re_snprintf(host, sizeof host, "%j", &m_laddr);
    QByteArray text = why.toUtf8();
    text.replace('"', '\'');
    sip_treplyf(nullptr, nullptr, m_sip, msg, false, 488, "Not Acceptable Here",
                "Warning: 305 %s \"%s\"\r\nContent-Length: 0\r\n\r\n", host, text.constData());
}

// --- requests outside calls

bool SipEngine::requestHandler(const sip_msg *msg, void *arg)
{
    if (!msg || pl_strcmp(&msg->met, "OPTIONS") != 0)
        return false;
    static_cast<SipEngine *>(arg)->answerOptions(msg);
    return true;
}

void SipEngine::answerOptions(const sip_msg *msg)
{
    // A PBX's "qualify": we are here, with what we take. The SDP lists our codecs on a
    // port of 0, as a capability answer does (RFC 3264, section 9).
    char host[64] = "";
    re_snprintf(host, sizeof host, "%j", &m_laddr);
    const char *ip = sa_af(&m_laddr) == AF_INET6 ? "IP6" : "IP4";
    QByteArray sdp = QByteArray("v=0\r\no=- 0 0 IN ") + ip + ' ' + host + "\r\ns=-\r\nc=IN " + ip + ' ' +
                     host + "\r\nt=0 0\r\nm=audio 0 RTP/AVP";
    QByteArray maps;
    for (int pt : m_config.codecs) {
        sdp += ' ' + QByteArray::number(pt);
        maps +=
            "a=rtpmap:" + QByteArray::number(pt) + (pt == kPayloadPcma ? " PCMA/8000\r\n" : " PCMU/8000\r\n");
    }
    sdp += " 101\r\n" + maps + "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n";
    sip_treplyf(nullptr, nullptr, m_sip, msg, false, 200, "OK",
                "Allow: INVITE, ACK, BYE, CANCEL, OPTIONS, INFO\r\n"
                "Accept: application/sdp, application/dtmf-relay, application/dtmf\r\n"
                "Content-Type: application/sdp\r\n"
                "Content-Length: %d\r\n\r\n%b",
                int(sdp.size()), sdp.constData(), size_t(sdp.size()));
}

// --- incoming calls

void SipEngine::connectHandler(const sip_msg *msg, void *arg)
{
    static_cast<SipEngine *>(arg)->incoming(msg);
}

void SipEngine::incoming(const sip_msg *msg)
{
    if (!msg)
        return;
    if (m_stopping || !m_shared.lineOpen.load()) {
        sip_treply(nullptr, m_sip, msg, 480, "Temporarily Unavailable");
        return;
    }
    for (const auto &[id, other] : m_calls) {
        if (other->phase != Call::Phase::Ended) {
            sip_treply(nullptr, m_sip, msg, 486, "Busy Here");
            return;
        }
    }
    auto call = std::make_unique<Call>();
    call->engine = this;
    call->incoming = true;
    call->phase = Call::Phase::Offering;
    call->id = m_shared.nextId.fetch_add(1);
    call->audio = std::make_shared<CallAudio>();
    const ProviderCallId id = call->id;
    Call *c = call.get();
    c->media = std::make_unique<SipMedia>(c->audio, [this, id](char d) {
        if (m_events)
            m_events->digit(id, d);
    });
    if (c->media->open(m_laddr, m_config.rtpMin, m_config.rtpMax) != 0 || newSdp(*c) != 0) {
        sip_treply(nullptr, m_sip, msg, 500, "Server Internal Error");
        return;
    }
    if (hasSdp(msg)) {
        QString why;
        if (!applySdp(*c, msg, true, &why)) {
            refuseMedia(msg, why);
            return;
        }
        c->remoteOffered = true;
    }
    if (m_haveStun) {
        // Rings come first: the answer's SDP has the address the STUN server sees by then.
        c->media->discover(m_stunServer, [this, id](const sa &mapped) {
            auto it = m_calls.find(id);
            if (it != m_calls.end())
                useMappedAddress(*it->second, mapped);
        });
    }
    const QByteArray user = contactUser();
    const int err = sipsess_accept(&c->sess, m_sock, msg, 180, "Ringing", user.constData(), "application/sdp",
                                   nullptr, authHandler, this, false, offerHandler, answerHandler,
                                   establishedHandler, infoHandler, nullptr, closeHandler, c, nullptr);
    if (err) {
        sip_treply(nullptr, m_sip, msg, 500, "Server Internal Error");
        return;
    }
    const CallerId caller = callerIdOf(msg);
    CallInfo info;
    info.mediaMode = kOfferedMedia;
    info.bearerMode = BearerMode::Voice;
    info.origin = 4;
    info.callerIdFlags = caller.flags;
    info.callerIdNumber = caller.number;
    info.callerIdName = caller.name;
    info.calledNumber = QString::fromUtf8(bytes(msg->to.uri.user));
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.calls[id] = c->audio;
    }
    m_calls.emplace(id, std::move(call));
    if (m_events) {
        m_events->callOffered(0, id, info);
        m_events->callInfo(id, info, CallInfoStateBit::CallerId);
    }
    ringHandler(c); // the first ring at once, then every 5 s while we send 180
}

void SipEngine::ringHandler(void *arg)
{
    auto *call = static_cast<Call *>(arg);
    if (call->phase != Call::Phase::Offering && call->phase != Call::Phase::Accepted)
        return;
    ++call->rings;
    if (call->engine->m_events)
        call->engine->m_events->ring(0, call->id, call->rings);
    tmr_start(&call->ringTimer, kRingPeriodMs, ringHandler, call);
}

void SipEngine::answer(Call &call)
{
    if (!call.incoming || (call.phase != Call::Phase::Offering && call.phase != Call::Phase::Accepted))
        return;
    tmr_cancel(&call.ringTimer);
    mbuf *desc = nullptr;
    // An INVITE without SDP gets our offer in the 200; the answer comes with the ACK.
    if (encodeSdp(call, !call.remoteOffered, &desc) != 0 ||
        sipsess_answer(call.sess, 200, "OK", desc, nullptr) != 0) {
        mem_deref(desc);
        drop(call);
        return;
    }
    mem_deref(desc);
    call.phase = Call::Phase::Answering;
}

// --- outgoing calls

void SipEngine::makeCall(const CommandData &data)
{
    auto call = std::make_unique<Call>();
    call->engine = this;
    call->id = data.call;
    call->incoming = false;
    call->phase = Call::Phase::Dialing;
    call->audio = data.audio;
    call->localProgress = data.followsByListening;
    const ProviderCallId id = call->id;
    Call *c = call.get();
    m_calls.emplace(id, std::move(call));
    report(*c, CallStateBit::Dialing);

    c->media = std::make_unique<SipMedia>(c->audio, [this, id](char d) {
        if (m_events)
            m_events->digit(id, d);
    });
    c->dialledUser = dialledUser(data.dialString);
    int err = c->media->open(m_laddr, m_config.rtpMin, m_config.rtpMax);
    if (!err)
        err = newSdp(*c);
    if (!err && m_haveStun) {
        // The INVITE waits for the address the STUN server sees, a moment at most.
        c->media->discover(m_stunServer, [this, id](const sa &mapped) {
            auto it = m_calls.find(id);
            if (it == m_calls.end())
                return;
            useMappedAddress(*it->second, mapped);
            sendInvite(*it->second);
        });
        tmr_start(&c->stunTimer, kStunWaitMs, stunTimeoutHandler, c);
        return;
    }
    if (err) {
        qWarning("SIP line %s: the call cannot be placed (%s)", qPrintable(m_config.name), strerror(err));
        ended(*c);
        report(*c, CallStateBit::Disconnected, DisconnectMode::Unknown);
        return;
    }
    sendInvite(*c);
}

void SipEngine::stunTimeoutHandler(void *arg)
{
    auto *call = static_cast<Call *>(arg);
    qWarning("SIP line %s: no answer from the STUN server; the call goes out with our own address",
             qPrintable(call->engine->m_config.name));
    call->engine->sendInvite(*call);
}

void SipEngine::useMappedAddress(Call &call, const sa &mapped)
{
    {
        std::lock_guard lock(m_shared.mutex);
        ++m_shared.stats.stunAnswers;
    }
    if (!call.sdp || !call.sdpMedia)
        return;
    sdp_session_set_laddr(call.sdp, &mapped);
    sdp_media_set_lport(call.sdpMedia, sa_port(&mapped));
}

void SipEngine::sendInvite(Call &call)
{
    tmr_cancel(&call.stunTimer);
    if (call.inviteSent || call.phase != Call::Phase::Dialing)
        return;
    call.inviteSent = true;
    mbuf *desc = nullptr;
    int err = encodeSdp(call, true, &desc);
    if (!err) {
        const QByteArray to = uriFor(call.dialledUser, m_config.domain).toUtf8();
        const QByteArray from =
            (QStringLiteral("sip:") + m_config.user + QLatin1Char('@') + m_config.domain).toUtf8();
        const QByteArray cuser = contactUser();
        const char *route[] = {m_routeText.constData()};
        err = sipsess_connect(&call.sess, m_sock, to.constData(), nullptr, from.constData(),
                              cuser.constData(), m_routeText.isEmpty() ? nullptr : route,
                              m_routeText.isEmpty() ? 0 : 1, "application/sdp", desc, authHandler, this,
                              false, offerHandler, answerHandler, progressHandler, establishedHandler,
                              infoHandler, nullptr, closeHandler, &call, nullptr);
    }
    mem_deref(desc);
    if (err) {
        qWarning("SIP line %s: the call cannot be placed (%s)", qPrintable(m_config.name), strerror(err));
        ended(call);
        report(call, CallStateBit::Disconnected, DisconnectMode::Unknown);
        return;
    }
    if (call.localProgress) {
        // Dialling is over: from here the program listens to the line, which carries
        // what an exchange would play until the far end answers.
        call.media->startLocal();
        report(call, CallStateBit::Connected);
    }
}

void SipEngine::busyToneHandler(void *arg)
{
    auto *call = static_cast<Call *>(arg);
    if (call->phase != Call::Phase::BusyTone)
        return;
    call->engine->ended(*call);
    call->engine->report(*call, CallStateBit::Disconnected, DisconnectMode::Normal);
}

void SipEngine::progressHandler(const sip_msg *msg, void *arg)
{
    auto *call = static_cast<Call *>(arg);
    if (!msg || (call->phase != Call::Phase::Dialing && call->phase != Call::Phase::Ringback))
        return;
    if (msg->scode == 183 || msg->scode == 180) {
        // Early media: the far end's ringback or announcement plays into the call.
        const bool early = hasSdp(msg) && call->engine->applySdp(*call, msg, false);
        if (early)
            call->media->startReceiving();
        if (call->localProgress) {
            // Without early media the call hears our own ringback; with it, the far end.
            if (early)
                call->media->setTone(ProgressToneKind::None);
            else if (msg->scode == 180 && !call->media->receiving())
                call->media->setTone(ProgressToneKind::Ringback);
        }
        if (msg->scode == 180 || call->haveRemote) {
            call->phase = Call::Phase::Ringback;
            if (!call->ringbackReported && !call->localProgress) {
                call->ringbackReported = true;
                call->engine->report(*call, CallStateBit::Ringback);
            }
        }
    } else if (msg->scode > 100 && call->phase == Call::Phase::Dialing && !call->localProgress) {
        call->engine->report(*call, CallStateBit::Proceeding);
    }
}

int SipEngine::answerHandler(const sip_msg *msg, void *arg)
{
    auto *call = static_cast<Call *>(arg);
    // A 200 without SDP keeps what an early 183 told us.
    if (!hasSdp(msg))
        return call->haveRemote ? 0 : EPROTO;
    return call->engine->applySdp(*call, msg, false) ? 0 : EPROTO;
}

int SipEngine::offerHandler(mbuf **descp, const sip_msg *msg, void *arg)
{
    // A re-INVITE: the far end moves its media (or puts us on hold, which we refuse
    // when its address is unspecified).
    auto *call = static_cast<Call *>(arg);
    if (!call->engine->applySdp(*call, msg, true))
        return EPROTO;
    return call->engine->encodeSdp(*call, false, descp);
}

void SipEngine::establishedHandler(const sip_msg *, void *arg)
{
    auto *call = static_cast<Call *>(arg);
    if (call->phase == Call::Phase::Ended || call->phase == Call::Phase::Connected)
        return;
    if (!call->haveRemote) {
        call->engine->drop(*call);
        return;
    }
    call->phase = Call::Phase::Connected;
    call->media->setDigitDetection(call->monitor);
    call->media->startSending();
    // A call followed by listening was reported connected when it was dialled; the
    // far end's voice tells the program it answered.
    if (!call->localProgress)
        call->engine->report(*call, CallStateBit::Connected);
}

void SipEngine::infoHandler(struct sip *sip, const sip_msg *msg, void *arg)
{
    auto *call = static_cast<Call *>(arg);
    if (!msg)
        return;
    const QByteArray type = bytes(msg->ctyp.type) + '/' + bytes(msg->ctyp.subtype);
    const char digit = infoDigit(type, bodyOf(msg));
    sip_reply(sip, msg, digit ? 200 : 415, digit ? "OK" : "Unsupported Media Type");
    if (digit && call->engine->m_events)
        call->engine->m_events->digit(call->id, digit);
}

void SipEngine::closeHandler(int err, const sip_msg *msg, void *arg)
{
    auto *call = static_cast<Call *>(arg);
    SipEngine *self = call->engine;
    if (call->phase == Call::Phase::Ended)
        return;
    const bool wasConnected = call->phase == Call::Phase::Connected;
    // The session is done; libre still holds it while this runs, so it goes later.
    tmr_start(&call->cleanupTimer, 0, cleanupHandler, call);
    if (call->localProgress && !wasConnected) {
        // Busy, refused, unreachable or unanswered: as an exchange would, the line
        // plays busy tone, which the program hears and hangs up on.
        if (msg && msg->scode >= 300)
            qWarning("SIP line %s: the call failed (%u %.*s)", qPrintable(self->m_config.name), msg->scode,
                     static_cast<int>(msg->reason.l), msg->reason.p);
        call->phase = Call::Phase::BusyTone;
        call->media->setTone(ProgressToneKind::Busy);
        tmr_start(&call->busyTimer, kBusyToneMaxMs, busyToneHandler, call);
        return;
    }
    self->ended(*call);
    if (!call->incoming && !wasConnected && msg && msg->scode >= 300) {
        if (msg->scode == 486 || msg->scode == 600)
            self->report(*call, CallStateBit::Busy);
        else
            self->report(*call, CallStateBit::Disconnected, disconnectModeOf(msg->scode));
        return;
    }
    if (err == ETIMEDOUT && !wasConnected)
        self->report(*call, CallStateBit::Disconnected, DisconnectMode::NoAnswer);
    else
        self->report(*call, CallStateBit::Disconnected, DisconnectMode::Normal);
}

void SipEngine::cleanupHandler(void *arg)
{
    auto *call = static_cast<Call *>(arg);
    call->sess = static_cast<sipsess *>(mem_deref(call->sess));
}

// --- ending

void SipEngine::mediaDone(Call &call)
{
    if (!call.media)
        return;
    call.media->stop();
    const MediaTiming t = call.media->timing();
    std::lock_guard lock(m_shared.mutex);
    MediaTiming &sum = m_shared.stats.media;
    sum.packets += t.packets;
    sum.intervalSumMs += t.intervalSumMs;
    sum.intervalMaxMs = std::max(sum.intervalMaxMs, t.intervalMaxMs);
    sum.cpuNs += t.cpuNs;
    sum.seconds += t.seconds;
    sum.lostFrames += t.lostFrames;
    sum.lateFrames += t.lateFrames;
    sum.skippedFrames += t.skippedFrames;
    sum.underruns += t.underruns;
}

void SipEngine::ended(Call &call)
{
    call.phase = Call::Phase::Ended;
    tmr_cancel(&call.ringTimer);
    tmr_cancel(&call.busyTimer);
    tmr_cancel(&call.stunTimer);
    mediaDone(call);
    if (call.audio) {
        // Nothing more will move: wave devices hand back what they hold.
        call.audio->ended.store(true, std::memory_order_release);
        call.audio->wakeConsumer();
    }
}

void SipEngine::drop(Call &call)
{
    if (call.phase == Call::Phase::Ended) {
        report(call, CallStateBit::Idle);
        return;
    }
    const bool unanswered =
        call.incoming && (call.phase == Call::Phase::Offering || call.phase == Call::Phase::Accepted);
    ended(call);
    if (call.sess && unanswered)
        sipsess_reject(call.sess, 486, "Busy Here", nullptr);
    // Going away sends what the dialog needs: CANCEL before an answer, BYE after.
    call.sess = static_cast<sipsess *>(mem_deref(call.sess));
    report(call, CallStateBit::Idle);
}

void SipEngine::release(ProviderCallId id)
{
    auto it = m_calls.find(id);
    if (it == m_calls.end())
        return;
    if (it->second->phase != Call::Phase::Ended)
        ended(*it->second);
    m_calls.erase(it);
}

void SipEngine::report(Call &call, std::uint32_t state, std::uint32_t mode)
{
    if (m_events)
        m_events->callState(call.id, state, mode);
}

} // namespace tollvane::line::sip
