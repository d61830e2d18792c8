#pragma once

#include "line/service/CallAudio.h"
#include "line/sip/JitterBuffer.h"
#include "line/sip/SipDsp.h"

#include <re.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The audio of one SIP call on the provider's libre thread: an RTP socket, G.711 both
// ways, RFC 4733 telephone events both ways, in-band digits heard, and a 20 ms clock
// that plays one received frame into the call's CallAudio and sends one RTP packet per
// tick. The clock keeps absolute deadlines, so timer lateness never accumulates.
//
// RTP is taken from one source only: the address the far end's SDP names, or, when
// its packets come from elsewhere (the far end behind a NAT), a source that sends a few
// packets in sequence in our payload types; from then on we send there too (symmetric
// RTP). Packets from anyone else are dropped and counted.
namespace tollvane::line::sip {

// Timing of what a call sent, for the report and the benchmark.
struct MediaTiming {
    std::uint64_t packets = 0;
    double intervalSumMs = 0;
    double intervalMaxMs = 0;
    std::int64_t cpuNs = 0; // the thread's CPU time while the call's clock ran
    double seconds = 0;     // how long the clock ran
    // What the jitter buffer did to the received audio (JitterBuffer.h): frames lost,
    // late, skipped, and playout pauses; a fax call must see none.
    std::uint64_t lostFrames = 0;
    std::uint64_t lateFrames = 0;
    std::uint64_t skippedFrames = 0;
    std::uint64_t underruns = 0;
};

class SipMedia {
public:
    // `onDigit` runs on the libre thread for every digit heard (RFC 4733 or in band).
    SipMedia(std::shared_ptr<CallAudio> audio, std::function<void(char)> onDigit);
    ~SipMedia();
    SipMedia(const SipMedia &) = delete;
    SipMedia &operator=(const SipMedia &) = delete;

    // Binds the RTP socket (and RTCP beside it) on `localIp` within the port range.
    int open(const sa &localIp, std::uint16_t minPort, std::uint16_t maxPort);
    std::uint16_t localPort() const;

    // Where to send and in which format; `eventPt` -1 when the far end takes no events.
    void setRemote(const sa &remote, int payloadType, int eventPt);
    // Received audio plays into the call from now on (early media too).
    void startReceiving();
    // And we send (the call is connected).
    void startSending();
    // The clock runs before the far end has answered: what the program plays into the
    // call is taken (and thrown away until we send), and the call hears the progress
    // tone, or early media once startReceiving() has been called.
    void startLocal();
    // A call-progress tone heard in place of the far end's audio (None: its audio).
    void setTone(ProgressToneKind kind);
    ProgressToneKind tone() const { return m_tone.kind(); }
    bool receiving() const { return m_receiving; }
    void stop();
    // In-band digits of the received audio are reported while on (the application
    // monitors digits). Once the far end sent an RFC 4733 event, in-band detection is
    // left off for the call so a key is not reported twice.
    void setDigitDetection(bool on) { m_detectInBand = on; }

    // Asks the STUN `server`, from the RTP socket, where the network sees that socket,
    // and asks again every 15 s, which keeps a router's mapping for it; `onMapped` gets
    // the first answer (on the libre thread).
    int discover(const sa &server, std::function<void(const sa &mapped)> onMapped);

    MediaTiming timing() const { return m_timing; }
    // Packets dropped because they came from another source than the far end's.
    std::uint64_t strayPackets() const { return m_stray; }
    // Where we send to (after latching: where the far end's RTP comes from).
    const sa &remote() const { return m_remote; }

private:
    static void rtpHandler(const sa *src, const rtp_header *hdr, mbuf *mb, void *arg);
    static void tickHandler(void *arg);
    static void mappedHandler(int err, const sa *map, void *arg);
    bool fromFarEnd(const sa &src, const rtp_header &hdr);
    void startClock();
    void received(const rtp_header &hdr, mbuf *mb);
    void tick();
    void playOut();
    void sendOne();
    void schedule();
    void putSamples(std::uint32_t timestamp, const std::int16_t *samples, std::size_t count);

    std::shared_ptr<CallAudio> m_audio;
    std::function<void(char)> m_onDigit;
    struct rtp_sock *m_rtp = nullptr;
    telev *m_telev = nullptr;
    tmr m_tmr{};
    sa m_remote{};
    bool m_haveRemote = false;
    int m_pt = kPayloadPcmu;
    int m_eventPt = -1;
    bool m_receiving = false;
    bool m_sending = false;
    bool m_local = false;
    stun_keepalive *m_stun = nullptr;
    std::function<void(const sa &)> m_onMapped;
    ProgressTone m_tone;
    sa m_sdpRemote{};        // what the SDP said
    bool m_latched = false;  // m_remote is where the far end's RTP comes from
    bool m_learning = false; // a source other than the SDP's is being watched
    sa m_candidate{};
    std::uint16_t m_candidateSeq = 0;
    int m_candidateRun = 0;
    std::uint64_t m_stray = 0;
    bool m_detectInBand = false;
    bool m_eventsSeen = false;

    // Receiving: frames by their position in the far end's timestamp.
    JitterBuffer m_jitter;
    bool m_haveSource = false;
    std::uint32_t m_ssrc = 0;
    std::uint32_t m_baseTs = 0;
    AudioFrame m_partial{};
    std::int64_t m_partialFrame = -1;
    std::size_t m_partialFill = 0;
    bool m_eventActive = false;
    int m_lastEvent = -1;
    ToneDetector m_heardTones;

    // Sending.
    std::uint32_t m_ts = 0;
    std::uint32_t m_eventTs = 0;
    bool m_sendingEvent = false;
    int m_lastSentEvent = -1;
    ToneDetector m_sentTones; // our own in-band digits, relayed as RFC 4733 events

    // The clock.
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_start;
    Clock::time_point m_lastSend;
    std::int64_t m_ticks = 0;
    std::int64_t m_cpuStart = 0;
    bool m_running = false;
    MediaTiming m_timing;
};

} // namespace tollvane::line::sip
