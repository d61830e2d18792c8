#pragma once

#include "line/service/LineProvider.h"
#include "line/sip/SipConfig.h"
#include "line/sip/SipMedia.h"
#include "line/sip/SipRegistration.h"

#include <re.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

// The SIP line's signalling on the provider's libre thread: the SIP stack, the
// registration, the calls and their media. Everything here runs inside re_main on that
// thread; the GUI side reaches it only through commands on its message queue, and it
// reaches the GUI side only through ProviderEvents (posted events) and SipShared.
namespace tollvane::line::sip {

// Figures the tests and the benchmark read.
struct SipStats {
    int invites = 0;         // INVITEs that got a 180
    double ringingMsSum = 0; // INVITE received -> 180 Ringing sent
    double ringingMsMax = 0;
    MediaTiming media;        // summed over finished calls
    int registrations = 0;    // successful registrations (refreshes included)
    int registerRequests = 0; // REGISTER requests sent, challenged ones included
    int stunAnswers = 0;      // media addresses a STUN server told us
};

// What both threads touch: the calls' audio by id (the GUI side hands it out) and the
// figures. Guarded by `mutex`; nothing else crosses.
struct SipShared {
    std::mutex mutex;
    std::map<ProviderCallId, std::shared_ptr<CallAudio>> calls;
    SipStats stats;
    std::atomic<ProviderCallId> nextId{1};
    std::atomic<bool> lineOpen{false};
    std::atomic<bool> registered{false};
};

enum class Command { Open, Close, MakeCall, Accept, Answer, Drop, Release, MonitorDigits, Stop };

struct CommandData {
    ProviderCallId call = 0;
    QString dialString;
    std::uint32_t value = 0;
    std::shared_ptr<CallAudio> audio;
    bool followsByListening = false; // MakeCall: see followsCallByListening()
};

// A voice call the program dials with Dial follows the call by listening to the line
// (ringback, busy, the answer), as it does on an analogue line: the SIP line reports
// such a call connected as soon as the INVITE is out and plays the exchange's tones
// into it until the far end answers. Passthrough and fax calls keep the real call
// result, which their engine needs: connected only at 200 OK, a failure as a failure.
inline bool followsCallByListening(const CallParams &params)
{
    return params.bearerMode == BearerMode::Voice && (params.mediaMode & MediaMode::AutomatedVoice) != 0;
}

class SipEngine {
public:
    SipEngine(SipLineConfig config, ProviderEvents *events, SipShared &shared);
    ~SipEngine();
    SipEngine(const SipEngine &) = delete;
    SipEngine &operator=(const SipEngine &) = delete;

    // Sets up the stack on the calling (libre) thread; an error text when it cannot.
    QString start();
    void command(Command command, const CommandData &data);
    // The queue commands arrive through (created by start()).
    mqueue *queue() const { return m_queue; }

private:
    struct Call;

    // libre's handlers.
    static void queueHandler(int id, void *data, void *arg);
    static void exitHandler(void *arg);
    static void forceExit(void *arg);
    static void traceHandler(bool tx, enum sip_transp tp, const sa *src, const sa *dst, const uint8_t *pkt,
                             size_t len, void *arg);
    static int authHandler(char **user, char **password, const char *realm, void *arg);
    static void settingsHandler(int flags, void *arg);
    static void connectHandler(const sip_msg *msg, void *arg);
    static int offerHandler(mbuf **descp, const sip_msg *msg, void *arg);
    static int answerHandler(const sip_msg *msg, void *arg);
    static void progressHandler(const sip_msg *msg, void *arg);
    static void establishedHandler(const sip_msg *msg, void *arg);
    static void infoHandler(struct sip *sip, const sip_msg *msg, void *arg);
    static void closeHandler(int err, const sip_msg *msg, void *arg);
    static void ringHandler(void *arg);
    static void cleanupHandler(void *arg);
    static void busyToneHandler(void *arg);
    static void stunTimeoutHandler(void *arg);
    static bool requestHandler(const sip_msg *msg, void *arg);

    void registrationChanged(RegistrationState state, const QString &why);
    RegistrationSettings registrationSettings() const;
    // telephony.ini is watched (inotify on its folder): new account settings take effect
    // at once, and a refused registration is retried with them.
    void watchSettings();
    void unwatchSettings();
    void reloadSettings();
    void setRoute();
    void incoming(const sip_msg *msg);
    void answerOptions(const sip_msg *msg);
    void refuseMedia(const sip_msg *msg, const QString &why);
    void makeCall(const CommandData &data);
    void sendInvite(Call &call);
    void useMappedAddress(Call &call, const sa &mapped);
    bool resolveStun();
    QByteArray contactUser() const;
    void answer(Call &call);
    void drop(Call &call);
    void release(ProviderCallId id);
    void shutdown();
    void ended(Call &call);
    void report(Call &call, std::uint32_t state, std::uint32_t mode = 0);
    void mediaDone(Call &call);

    // SDP: a session for the call with our formats, the far end's SDP applied to it.
    int newSdp(Call &call);
    // False with the reason in `why` (for the log and a 488's Warning).
    bool applySdp(Call &call, const sip_msg *msg, bool offer, QString *why = nullptr);
    int encodeSdp(Call &call, bool offer, mbuf **desc);
    QString uriFor(const QString &user, const QString &host) const;

    SipLineConfig m_config;
    ProviderEvents *m_events;
    SipShared &m_shared;
    sa m_laddr{};
    dnsc *m_dnsc = nullptr;
    struct sip *m_sip = nullptr;
    sipsess_sock *m_sock = nullptr;
    sip_lsnr *m_lsnr = nullptr;
    std::unique_ptr<SipRegistration> m_registration;
    int m_settingsWatch = -1; // inotify descriptor
    sa m_stunServer{};
    bool m_haveStun = false;
    bool m_conditionReported = false;
    RegistrationState m_lastCondition = RegistrationState::Registering;
    QString m_lastConditionWhy;
    mqueue *m_queue = nullptr;
    tmr m_exitTimer{};
    bool m_stopping = false;
    QByteArray m_routeText;
    std::map<ProviderCallId, std::unique_ptr<Call>> m_calls;
    // INVITE received (by its Call-ID) -> when, for the time to 180.
    std::map<QByteArray, std::chrono::steady_clock::time_point> m_inviteSeen;
};

} // namespace tollvane::line::sip
