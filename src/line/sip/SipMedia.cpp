#include "line/sip/SipMedia.h"

#include "line/sip/SipLog.h"

#include <ctime>

namespace tollvane::line::sip {

namespace {

constexpr int kFrameMs = 20;
// After a stall this long the clock starts afresh instead of racing to catch up.
constexpr auto kResync = std::chrono::milliseconds(200);
// Packets in sequence from one source before it is taken for the far end behind a NAT.
constexpr int kLatchRun = 4;

std::int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

SipMedia::SipMedia(std::shared_ptr<CallAudio> audio, std::function<void(char)> onDigit)
    : m_audio(std::move(audio)), m_onDigit(std::move(onDigit)), m_heardTones([this](char d) {
          if (m_detectInBand && !m_eventsSeen && m_onDigit)
              m_onDigit(d);
      }),
      m_sentTones(
          [this](char d) {
              const int code = telev_digit2code(d);
              if (m_telev && m_eventPt >= 0 && code >= 0)
                  telev_send(m_telev, code, false);
              m_lastSentEvent = code;
          },
          [this] {
              if (m_telev && m_eventPt >= 0 && m_lastSentEvent >= 0)
                  telev_send(m_telev, m_lastSentEvent, true);
              m_lastSentEvent = -1;
          })
{
    tmr_init(&m_tmr);
    m_ts = rand_u32();
}

SipMedia::~SipMedia()
{
    stop();
    mem_deref(m_stun);
    mem_deref(m_rtp);
    mem_deref(m_telev);
}

int SipMedia::open(const sa &localIp, std::uint16_t minPort, std::uint16_t maxPort)
{
    int err = telev_alloc(&m_telev, kFrameMs);
    if (err)
        return err;
    return rtp_listen(&m_rtp, IPPROTO_UDP, &localIp, minPort, maxPort, true, rtpHandler, nullptr, this);
}

int SipMedia::discover(const sa &server, std::function<void(const sa &mapped)> onMapped)
{
    if (!m_rtp)
        return EINVAL;
    m_onMapped = std::move(onMapped);
    int err =
        stun_keepalive_alloc(&m_stun, IPPROTO_UDP, rtp_sock(m_rtp), 0, &server, nullptr, mappedHandler, this);
    if (!err)
        stun_keepalive_enable(m_stun, 15);
    return err;
}

void SipMedia::mappedHandler(int err, const sa *map, void *arg)
{
    auto *self = static_cast<SipMedia *>(arg);
    if (err || !map || !self->m_onMapped)
        return;
    auto done = std::move(self->m_onMapped);
    self->m_onMapped = nullptr;
    done(*map);
}

std::uint16_t SipMedia::localPort() const
{
    return m_rtp ? sa_port(rtp_local(m_rtp)) : 0;
}

void SipMedia::setRemote(const sa &remote, int payloadType, int eventPt)
{
    // A new SDP (a re-INVITE moving the media) is believed again until RTP says otherwise.
    if (!m_haveRemote || !sa_cmp(&m_sdpRemote, &remote, SA_ALL)) {
        m_remote = remote;
        m_sdpRemote = remote;
        m_latched = false;
        m_learning = false;
    }
    m_haveRemote = true;
    m_pt = payloadType;
    m_eventPt = eventPt;
}

void SipMedia::startReceiving()
{
    m_receiving = true;
    startClock();
}

void SipMedia::startLocal()
{
    m_local = true;
    startClock();
}

void SipMedia::setTone(ProgressToneKind kind)
{
    if (kind != m_tone.kind())
        m_tone.set(kind);
}

void SipMedia::startClock()
{
    if (!m_running) {
        m_running = true;
        m_start = Clock::now();
        m_ticks = 0;
        m_cpuStart = threadCpuNs();
        schedule();
    }
}

void SipMedia::startSending()
{
    startReceiving();
    m_tone.set(ProgressToneKind::None);
    m_sending = true;
}

void SipMedia::stop()
{
    if (m_running) {
        m_timing.cpuNs += threadCpuNs() - m_cpuStart;
        m_timing.seconds += std::chrono::duration<double>(Clock::now() - m_start).count();
    }
    m_timing.lostFrames = m_jitter.lost();
    m_timing.lateFrames = m_jitter.late();
    m_timing.skippedFrames = m_jitter.skipped();
    m_timing.underruns = m_jitter.underruns();
    m_running = false;
    m_receiving = m_sending = m_local = false;
    tmr_cancel(&m_tmr);
}

void SipMedia::rtpHandler(const sa *src, const rtp_header *hdr, mbuf *mb, void *arg)
{
    auto *self = static_cast<SipMedia *>(arg);
    if (!src || !hdr || !mb)
        return;
    if (!self->fromFarEnd(*src, *hdr)) {
        // Counted, and mentioned now and then: a spray of junk must not flood the log.
        if (self->m_stray++ % 1000 == 0)
            throttledWarning("SIP line: RTP from another source than the far end's dropped (" +
                             std::to_string(self->m_stray) + " so far)");
        return;
    }
    self->received(*hdr, mb);
}

bool SipMedia::fromFarEnd(const sa &src, const rtp_header &hdr)
{
    if (!m_haveRemote)
        return false;
    if (sa_cmp(&src, &m_sdpRemote, SA_ALL)) {
        // Where the SDP said: always the far end (also after a latch elsewhere).
        m_remote = src;
        m_latched = true;
        return true;
    }
    if (m_latched)
        return sa_cmp(&src, &m_remote, SA_ALL);
    // The far end behind a NAT speaks from another address than its SDP names. A
    // source is taken for it once it has sent a few packets in sequence in our formats,
    // which a spray of junk does not do; replies go there from then on.
    const bool ours = hdr.pt == m_pt || (m_eventPt >= 0 && hdr.pt == m_eventPt);
    if (!ours)
        return false;
    if (!m_learning || !sa_cmp(&src, &m_candidate, SA_ALL) || hdr.seq != std::uint16_t(m_candidateSeq + 1)) {
        m_learning = true;
        m_candidate = src;
        m_candidateSeq = hdr.seq;
        m_candidateRun = 1;
        return false;
    }
    m_candidateSeq = hdr.seq;
    if (++m_candidateRun < kLatchRun)
        return false;
    m_remote = src;
    m_latched = true;
    return true;
}

void SipMedia::received(const rtp_header &hdr, mbuf *mb)
{
    if (!m_receiving)
        return;
    if (m_eventPt >= 0 && hdr.pt == m_eventPt) {
        int event = -1;
        bool end = false;
        if (telev_recv(m_telev, mb, &event, &end) != 0)
            return; // a repeat of what we already know, or not an event
        m_eventsSeen = true;
        // The first packet of an event reports the key; when its start was lost, the end does.
        const bool report = !end || !m_eventActive || event != m_lastEvent;
        m_eventActive = !end;
        if (report) {
            const int digit = telev_code2digit(event);
            if (digit > 0 && m_onDigit)
                m_onDigit(static_cast<char>(digit));
        }
        m_lastEvent = event;
        return;
    }
    if (hdr.pt != m_pt)
        return; // comfort noise, a codec we did not agree on
    if (!m_haveSource || hdr.ssrc != m_ssrc) {
        m_haveSource = true;
        m_ssrc = hdr.ssrc;
        m_baseTs = hdr.ts;
        m_jitter.reset();
        m_partialFrame = -1;
        m_partialFill = 0;
    }
    const std::size_t count = std::min<std::size_t>(mbuf_get_left(mb), 8 * kFrameSamples);
    std::int16_t samples[8 * kFrameSamples];
    g711Decode(m_pt, mbuf_buf(mb), count, samples);
    putSamples(hdr.ts, samples, count);
}

void SipMedia::putSamples(std::uint32_t timestamp, const std::int16_t *samples, std::size_t count)
{
    // Frames are numbered by their place in the far end's timestamp, so packets of
    // 10, 20 or 30 ms all land in 20 ms frames.
    std::uint32_t position = timestamp - m_baseTs;
    for (std::size_t i = 0; i < count;) {
        const std::int64_t frame = position / kFrameSamples;
        const std::size_t offset = position % kFrameSamples;
        if (frame != m_partialFrame) {
            if (m_partialFrame >= 0 && m_partialFill > 0)
                m_jitter.put(static_cast<std::uint16_t>(m_partialFrame), m_partial);
            m_partial.fill(0);
            m_partialFrame = frame;
            m_partialFill = 0;
        }
        const std::size_t n = std::min<std::size_t>(kFrameSamples - offset, count - i);
        std::copy_n(samples + i, n, m_partial.begin() + std::ptrdiff_t(offset));
        m_partialFill += n;
        i += n;
        position += static_cast<std::uint32_t>(n);
        if (offset + n == kFrameSamples) {
            m_jitter.put(static_cast<std::uint16_t>(m_partialFrame), m_partial);
            m_partialFrame = -1;
            m_partialFill = 0;
        }
    }
}

void SipMedia::tickHandler(void *arg)
{
    static_cast<SipMedia *>(arg)->tick();
}

void SipMedia::schedule()
{
    ++m_ticks;
    auto next = m_start + std::chrono::milliseconds(kFrameMs * m_ticks);
    auto now = Clock::now();
    if (now - next > kResync) {
        m_start = now;
        m_ticks = 1;
        next = now + std::chrono::milliseconds(kFrameMs);
    }
    // libre's timers count whole milliseconds: round up, never fire early.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    tmr_start(&m_tmr, static_cast<std::uint64_t>(wait < 0 ? 0 : wait), tickHandler, this);
}

void SipMedia::tick()
{
    if (!m_running)
        return;
    if (m_receiving || m_local)
        playOut();
    if (m_sending || m_local)
        sendOne();
    m_audio->wakeConsumer();
    schedule();
}

void SipMedia::playOut()
{
    AudioFrame frame{};
    if (m_tone.kind() != ProgressToneKind::None) {
        AudioFrame unheard{};
        m_jitter.get(unheard); // what the far end sends meanwhile is not heard later
        m_tone.fill(frame.data(), frame.size());
    } else {
        if (!m_receiving || !m_jitter.get(frame))
            frame.fill(0);
        if (m_detectInBand && !m_eventsSeen)
            m_heardTones.feed(frame.data(), frame.size());
    }
    // A full queue means nobody records: the frame is dropped, as on a real line.
    if (m_audio->fromLine.push(frame))
        m_audio->framesReceived.fetch_add(1, std::memory_order_relaxed);
}

void SipMedia::sendOne()
{
    AudioFrame frame{};
    if (m_audio->toLine.pop(frame)) {
        m_audio->framesSent.fetch_add(1, std::memory_order_relaxed);
        if (m_sending)
            m_sentTones.feed(frame.data(), frame.size());
    } else {
        frame.fill(0); // nothing to say: silence keeps the stream (and NAT bindings) alive
    }
    const std::uint32_t ts = m_ts;
    m_ts += kFrameSamples;
    if (!m_sending || !m_haveRemote || !m_rtp)
        return; // before the answer, what the program plays goes nowhere

    mbuf *mb = mbuf_alloc(RTP_HEADER_SIZE + kFrameSamples);
    if (!mb)
        return;
    mb->pos = mb->end = RTP_HEADER_SIZE;
    bool marker = false;
    bool event = false;
    if (m_eventPt >= 0 && m_telev && telev_poll(m_telev, &marker, mb) == 0 && mb->end > RTP_HEADER_SIZE) {
        event = true;
        if (marker || !m_sendingEvent)
            m_eventTs = ts; // an event keeps the timestamp of its start
        m_sendingEvent = true;
    } else {
        m_sendingEvent = false;
        mb->pos = mb->end = RTP_HEADER_SIZE;
        std::uint8_t payload[kFrameSamples];
        g711Encode(m_pt, frame.data(), frame.size(), payload);
        mbuf_write_mem(mb, payload, sizeof payload);
    }
    mb->pos = RTP_HEADER_SIZE;
    const int pt = event ? m_eventPt : m_pt;
    rtp_send(m_rtp, &m_remote, false, event ? marker : false, static_cast<std::uint8_t>(pt),
             event ? m_eventTs : ts, mb);
    mem_deref(mb);

    const auto now = Clock::now();
    if (m_timing.packets > 0) {
        const double ms = std::chrono::duration<double, std::milli>(now - m_lastSend).count();
        m_timing.intervalSumMs += ms;
        m_timing.intervalMaxMs = std::max(m_timing.intervalMaxMs, ms);
    }
    m_lastSend = now;
    ++m_timing.packets;
}

} // namespace tollvane::line::sip
