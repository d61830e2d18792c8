// spandsp's analogue fax end (fax_state_t with its T.30 engine) behind FaxEndpointCore.
// The only file that includes spandsp: its telephony.h redefines lrint, TRUE and FALSE.
#include "fax/FaxError.h"
#include "fax/engine/core/FaxEngineModule.h"
#include "fax/engine/core/FaxPages.h"
#include "platform/Module.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <vector>

#define SPANDSP_EXPOSE_INTERNAL_STRUCTURES
#include <spandsp.h>

namespace tollvane::fax {

namespace {

constexpr int kSampleRate = 8000;
// Progress is reported this often during a page (OnFaxStatus wants at least once a second).
constexpr int kProgressSamples = kSampleRate / 2;
// After T.30 has ended we let the modem finish what it sends (the DCN), but no longer
// than this, in case nobody asks for audio any more.
constexpr int kReleaseGraceSamples = 3 * kSampleRate;
// T.30's phases, as spandsp's t30.c numbers them (the enum is not in its headers).
enum SpandspPhase {
    kPhaseIdle = 0,
    kPhaseACed,
    kPhaseACng,
    kPhaseBRx,
    kPhaseBTx,
    kPhaseCNonEcmRx,
    kPhaseCNonEcmTx,
    kPhaseCEcmRx,
    kPhaseCEcmTx,
    kPhaseDRx,
    kPhaseDTx,
    kPhaseE,
    kPhaseCallFinished,
};

FaxPhase phaseOf(int spandspPhase)
{
    switch (spandspPhase) {
    case kPhaseIdle:
        return FaxPhase::Idle;
    case kPhaseACed:
    case kPhaseACng:
        return FaxPhase::Tones;
    case kPhaseBRx:
    case kPhaseBTx:
        return FaxPhase::Negotiation;
    case kPhaseCNonEcmRx:
    case kPhaseCNonEcmTx:
    case kPhaseCEcmRx:
    case kPhaseCEcmTx:
        return FaxPhase::Image;
    case kPhaseDRx:
    case kPhaseDTx:
        return FaxPhase::PostPage;
    case kPhaseE:
        return FaxPhase::Release;
    default:
        return FaxPhase::Finished;
    }
}

bool isPostPage(int fcf)
{
    return fcf == T30_MPS || fcf == T30_EOP || fcf == T30_EOM || fcf == T30_PRI_MPS || fcf == T30_PRI_EOP ||
           fcf == T30_PRI_EOM;
}

bool isLastPage(int fcf)
{
    return fcf == T30_EOP || fcf == T30_PRI_EOP;
}

bool confirms(int fcf)
{
    return fcf == T30_MCF || fcf == T30_RTP || fcf == T30_PIP;
}

bool rejects(int fcf)
{
    return fcf == T30_RTN || fcf == T30_PIN;
}

class SpandspEndpoint final : public FaxEndpointCore {
public:
    SpandspEndpoint(const FaxEndpointConfig &config, FaxEndpointObserver *observer)
        : m_config(config), m_observer(observer)
    {
        m_config.localId = m_config.localId.left(T30_MAX_IDENT_LEN);
    }

    ~SpandspEndpoint() override
    {
        releaseSpandsp();
        removeTemporaries();
    }

    void start() override
    {
        if (m_fax || m_finished)
            return;
        try {
            if (m_config.direction == FaxDirection::Send) {
                m_sendTemp = pages::makeTemporary(m_config.tempFolder);
                m_sendTiff = pages::prepareSend(m_config.sendFile, m_sendTemp);
                m_pagesInJob = pages::tiffPageCount(m_sendTiff);
                if (m_pagesInJob <= 0)
                    throw FaxError(FaxErrorKind::BadFormat,
                                   QStringLiteral("%1 holds no page to send").arg(m_config.sendFile));
            } else {
                m_receiveTemp = pages::makeTemporary(m_config.tempFolder);
            }
        } catch (const FaxError &e) {
            finish({FaxEndReason::FileError, 0, e.message(), 0});
            flush();
            return;
        }
        setUpSpandsp();
        post([this] { m_observer->faxPhase(FaxPhase::Tones); });
        m_phase = FaxPhase::Tones;
        flush();
    }

    int rx(const std::int16_t *samples, int count) override
    {
        if (count <= 0)
            return 0;
        if (m_fax) {
            m_buffer.assign(samples, samples + count);
            fax_rx(m_fax, m_buffer.data(), count);
            afterAudio(count);
            if (m_t30Done) {
                m_graceSamples += count;
                if (m_graceSamples >= kReleaseGraceSamples)
                    finishT30();
            }
        }
        flush();
        return count;
    }

    int tx(std::int16_t *samples, int count) override
    {
        if (count <= 0)
            return 0;
        int made = 0;
        if (m_fax) {
            made = std::max(0, fax_tx(m_fax, samples, count));
            reportPageEnds();
            if (made > 0)
                m_sentSinceConfirm += made;
            if (made < count) {
                // The modem has nothing more to send: a confirmation queued is out.
                if (m_lastConfirmQueued && m_sentSinceConfirm > 0 && !m_receivedReported) {
                    m_receivedReported = true;
                    const int kept = int(m_keptPages.size());
                    post([this, kept] { m_observer->faxReceived(kept); });
                }
                if (m_t30Done)
                    finishT30();
            }
        }
        std::fill(samples + made, samples + count, std::int16_t(0));
        flush();
        return count;
    }

    void cancel() override { stop(FaxEndReason::Cancelled, QStringLiteral("Cancelled")); }

    void callEnded() override
    {
        stop(FaxEndReason::CallEnded, QString::fromLatin1(t30_completion_code_to_str(T30_ERR_CALLDROPPED)));
    }

    void setWatchdogArmed(bool armed) override
    {
        if (armed && !m_watchdogArmed)
            m_quietSamples = 0;
        m_watchdogArmed = armed;
    }

    bool finished() const override { return m_finished; }
    FaxPhase phase() const override { return m_phase; }

private:
    // ---- spandsp set-up and its callbacks

    void setUpSpandsp()
    {
        m_fax = fax_init(nullptr, m_config.calling ? 1 : 0);
        m_t30 = fax_get_t30_state(m_fax);
        span_log_set_level(fax_get_logging_state(m_fax), SPAN_LOG_NONE);
        span_log_set_level(t30_get_logging_state(m_t30), SPAN_LOG_NONE);
        fax_set_transmit_on_idle(m_fax, 0);
        fax_set_tep_mode(m_fax, 0);

        t30_set_tx_ident(m_t30, m_config.localId.constData());
        t30_set_ecm_capability(m_t30, m_config.ecm ? 1 : 0);
        int modems = 0;
        if (m_config.v27ter)
            modems |= T30_SUPPORT_V27TER;
        if (m_config.v29)
            modems |= T30_SUPPORT_V29;
        if (m_config.v17)
            modems |= T30_SUPPORT_V17;
        t30_set_supported_modems(m_t30, modems);
        t30_set_supported_compressions(m_t30, T30_SUPPORT_T4_1D_COMPRESSION | T30_SUPPORT_T4_2D_COMPRESSION |
                                                  T30_SUPPORT_T6_COMPRESSION);
        // Only what a fax page file can hold: 204 dpi across, standard or fine down,
        // 1728 or 2048 pixels wide, any length.
        int resolutions = T30_SUPPORT_STANDARD_RESOLUTION | T30_SUPPORT_R8_RESOLUTION;
        if (m_config.acceptFine)
            resolutions |= T30_SUPPORT_FINE_RESOLUTION;
        t30_set_supported_resolutions(m_t30, resolutions);
        int sizes = T30_SUPPORT_215MM_WIDTH | T30_SUPPORT_UNLIMITED_LENGTH | T30_SUPPORT_A4_LENGTH |
                    T30_SUPPORT_B4_LENGTH | T30_SUPPORT_US_LETTER_LENGTH | T30_SUPPORT_US_LEGAL_LENGTH;
        if (m_config.acceptWide)
            sizes |= T30_SUPPORT_255MM_WIDTH;
        t30_set_supported_image_sizes(m_t30, sizes);
        // Received pages are stored as one-dimensional MH, what our page file holds.
        t30_set_rx_encoding(m_t30, T4_COMPRESSION_ITU_T4_1D);

        if (m_config.direction == FaxDirection::Send)
            t30_set_tx_file(m_t30, QFile::encodeName(m_sendTiff).constData(), -1, -1);
        else
            t30_set_rx_file(m_t30, QFile::encodeName(m_receiveTemp).constData(), -1);

        t30_set_phase_b_handler(m_t30, &SpandspEndpoint::onPhaseB, this);
        t30_set_phase_d_handler(m_t30, &SpandspEndpoint::onPhaseD, this);
        t30_set_phase_e_handler(m_t30, &SpandspEndpoint::onPhaseE, this);
        t30_set_real_time_frame_handler(m_t30, &SpandspEndpoint::onFrame, this);
    }

    static int onPhaseB(t30_state_t *, void *user, int)
    {
        auto *self = static_cast<SpandspEndpoint *>(user);
        self->reportRemoteId();
        return T30_ERR_OK;
    }

    static int onPhaseD(t30_state_t *t30, void *user, int)
    {
        // Pages are followed through the frames themselves (onFrame), which tell both
        // the post-page command and the answer to it; but only here, between the end of
        // one page and the start of the next, do the statistics describe the page.
        auto *self = static_cast<SpandspEndpoint *>(user);
        t30_get_transfer_statistics(t30, &self->m_pageStats);
        self->m_havePageStats = true;
        return T30_ERR_OK;
    }

    static void onPhaseE(t30_state_t *, void *user, int completion)
    {
        auto *self = static_cast<SpandspEndpoint *>(user);
        if (!self->m_t30Done) {
            self->m_t30Done = true;
            self->m_completion = completion;
        }
    }

    static void onFrame(t30_state_t *, void *user, int incoming, const std::uint8_t *msg, int len)
    {
        static_cast<SpandspEndpoint *>(user)->frame(incoming != 0, msg, len);
    }

    void frame(bool incoming, const std::uint8_t *msg, int len)
    {
        if (len < 3)
            return;
        const int fcf = msg[2] & 0xFE;
        int postPage = 0;
        if (isPostPage(fcf))
            postPage = fcf;
        else if (fcf == T30_PPS && len >= 4 && isPostPage(msg[3] & 0xFE))
            postPage = msg[3] & 0xFE;
        if (incoming)
            m_progress = true; // a good frame from the far end: the call is alive

        const bool sending = m_config.direction == FaxDirection::Send;
        if (sending) {
            if (!incoming && postPage) {
                m_awaitingConfirm = true;
            } else if (incoming && m_awaitingConfirm && (confirms(fcf) || rejects(fcf))) {
                m_awaitingConfirm = false;
                pageEnded(confirms(fcf));
            }
        } else {
            if (incoming && postPage) {
                m_pendingPageEnd = true;
                m_pendingLastPage = isLastPage(postPage);
            } else if (!incoming && m_pendingPageEnd && (confirms(fcf) || rejects(fcf))) {
                m_pendingPageEnd = false;
                const bool kept = confirms(fcf);
                if (kept)
                    m_keptPages.push_back(m_rxTiffPage);
                pageEnded(kept);
                ++m_rxTiffPage;
                if (kept && m_pendingLastPage) {
                    m_lastConfirmQueued = true;
                    m_sentSinceConfirm = 0;
                }
            }
        }
    }

    // ---- following the call

    void reportRemoteId()
    {
        const char *id = t30_get_rx_ident(m_t30);
        const QString remote = QString::fromLatin1(id ? id : "").trimmed();
        if (remote != m_remoteId) {
            m_remoteId = remote;
            post([this, remote] { m_observer->faxRemoteId(remote); });
        }
    }

    int pageNumber() const
    {
        return m_config.direction == FaxDirection::Send ? m_confirmedPages + 1 : m_rxTiffPage + 1;
    }

    // Seen in a frame, while spandsp is still inside its processing: the page's figures
    // are complete only once it has returned.
    void pageEnded(bool confirmed)
    {
        m_pageEnds.push_back({pageNumber(), confirmed});
        if (confirmed && m_config.direction == FaxDirection::Send)
            ++m_confirmedPages;
        m_progress = true;
    }

    void reportPageEnds()
    {
        for (const auto &[page, confirmed] : m_pageEnds)
            reportPageEnd(page, confirmed);
        m_pageEnds.clear();
    }

    void reportPageEnd(int page, bool confirmed)
    {
        t30_stats_t stats = m_pageStats;
        if (!m_havePageStats)
            t30_get_transfer_statistics(m_t30, &stats);
        m_havePageStats = false;
        FaxPageInfo info;
        info.page = page;
        info.rows = stats.length;
        info.badRows = stats.bad_rows;
        info.width = stats.width;
        info.xResolution = stats.x_resolution;
        info.yResolution = stats.y_resolution;
        // Fine is 7.7 lines/mm (7700 per metre); standard is 3.85.
        info.fine = stats.y_resolution >= 5000;
        info.confirmed = confirmed;
        info.imageBytes = stats.image_size;
        FaxProgress done = currentProgress();
        done.bytesSent = done.bytesTotal;
        post([this, info, done] {
            m_observer->faxProgress(done);
            m_observer->faxPageDone(info);
        });
        m_pageInImage = 0;
    }

    FaxProgress currentProgress() const
    {
        FaxProgress p;
        p.page = m_pageInImage;
        p.pages = m_config.direction == FaxDirection::Send ? m_pagesInJob : int(m_keptPages.size());
        p.bytesTotal = m_pageBytesTotal;
        const qint64 bytes = m_imageSamples * qint64(m_bitRate) / 8 / kSampleRate;
        p.bytesSent = m_pageBytesTotal > 0 ? std::min(bytes, m_pageBytesTotal) : bytes;
        return p;
    }

    void afterAudio(int count)
    {
        if (!m_t30)
            return;
        reportPageEnds();
        if (m_t30Done)
            return;
        const int spandspPhase = m_t30->phase;
        const FaxPhase phase = phaseOf(spandspPhase);
        if (phase != m_phase) {
            m_phase = phase;
            post([this, phase] { m_observer->faxPhase(phase); });
        }
        if (phase == FaxPhase::Image) {
            if (m_pageInImage != pageNumber())
                pageStarted();
            m_imageSamples += count;
            m_sinceProgressReport += count;
            if (m_sinceProgressReport >= kProgressSamples) {
                m_sinceProgressReport = 0;
                const FaxProgress p = currentProgress();
                post([this, p] { m_observer->faxProgress(p); });
            }
            // Image data moving is progress; what moves it differs by direction.
            if (spandspPhase == kPhaseCNonEcmTx || spandspPhase == kPhaseCEcmTx) {
                m_progress = true; // our own page goes out; it always ends
            } else {
                const int rows = m_t30->t4.rx.row;
                const int frames = m_t30->ecm_frames;
                if (rows != m_lastRows || frames != m_lastEcmFrames)
                    m_progress = true;
                m_lastRows = rows;
                m_lastEcmFrames = frames;
            }
        }
        if (m_progress) {
            m_progress = false;
            m_quietSamples = 0;
        } else if (m_watchdogArmed) {
            m_quietSamples += count;
            if (m_quietSamples >= qint64(m_config.watchdogSeconds) * kSampleRate)
                stop(FaxEndReason::Watchdog,
                     QStringLiteral("No fax progress for %1 s").arg(m_config.watchdogSeconds));
        }
    }

    void pageStarted()
    {
        m_pageInImage = pageNumber();
        m_imageSamples = 0;
        m_sinceProgressReport = 0;
        t30_stats_t stats;
        t30_get_transfer_statistics(m_t30, &stats);
        if (stats.bit_rate != m_bitRate || bool(stats.error_correcting_mode) != m_ecm) {
            m_bitRate = stats.bit_rate;
            m_ecm = stats.error_correcting_mode != 0;
            const int rate = m_bitRate;
            const bool ecm = m_ecm;
            post([this, rate, ecm] { m_observer->faxNegotiated(rate, ecm); });
        }
        // The whole page is coded when it starts: its size on the line is known.
        m_pageBytesTotal = m_config.direction == FaxDirection::Send ? m_t30->t4.tx.image_size : 0;
        const int page = m_pageInImage;
        const FaxProgress p = currentProgress();
        post([this, page, p] {
            m_observer->faxPageStarted(page);
            m_observer->faxProgress(p);
        });
    }

    // ---- the end

    // Ends T.30 from our side (cancel, watchdog, the call gone).
    void stop(FaxEndReason reason, const QString &text)
    {
        if (m_finished)
            return;
        if (!m_fax) {
            finish({reason, 0, text, 0});
            flush();
            return;
        }
        const bool t30Ended = m_t30Done;
        if (!t30Ended)
            t30_terminate(m_t30);
        FaxResult result{reason, 0, text, 0};
        // Everything was received and confirmed, or sent and confirmed, before the call
        // went: the fax is complete, whatever happened to the goodbye.
        const bool complete = m_config.direction == FaxDirection::Send
                                  ? m_pagesInJob > 0 && m_confirmedPages == m_pagesInJob
                                  : m_lastConfirmQueued;
        if (complete && reason == FaxEndReason::CallEnded)
            result = {FaxEndReason::Success, 0, QStringLiteral("OK"), 0};
        else if (t30Ended && m_completion != T30_ERR_OK)
            result = {FaxEndReason::T30Error, m_completion,
                      QString::fromLatin1(t30_completion_code_to_str(m_completion)), 0};
        finishWith(result);
        flush();
    }

    // T.30 has ended on its own and the modem has gone quiet.
    void finishT30()
    {
        if (m_finished)
            return;
        FaxResult result;
        result.t30Code = m_completion;
        result.text = QString::fromLatin1(t30_completion_code_to_str(m_completion));
        const bool sending = m_config.direction == FaxDirection::Send;
        if (m_completion != T30_ERR_OK)
            result.reason = FaxEndReason::T30Error;
        else if (sending && m_confirmedPages < m_pagesInJob)
            result = {FaxEndReason::Unconfirmed, 0,
                      QStringLiteral("The far end confirmed %1 of %2 pages")
                          .arg(m_confirmedPages)
                          .arg(m_pagesInJob),
                      0};
        else if (!sending && m_keptPages.empty())
            result = {FaxEndReason::Unconfirmed, 0, QStringLiteral("No page was received"), 0};
        finishWith(result);
    }

    void finishWith(FaxResult result)
    {
        if (m_t30)
            reportPageEnds();
        reportRemoteId();
        releaseSpandsp(); // closes the received TIFF
        if (m_config.direction == FaxDirection::Receive) {
            result.pages = int(m_keptPages.size());
            if (!m_keptPages.empty()) {
                try {
                    pages::storeReceived(m_receiveTemp, m_keptPages, m_config.receiveFile,
                                         m_remoteId.toLatin1(), m_config.tempFolder);
                } catch (const FaxError &e) {
                    result = {FaxEndReason::FileError, 0, e.message(), 0};
                }
            }
        } else {
            result.pages = m_confirmedPages;
        }
        removeTemporaries();
        finish(result);
    }

    void finish(const FaxResult &result)
    {
        m_finished = true;
        m_phase = FaxPhase::Finished;
        post([this, result] {
            m_observer->faxPhase(FaxPhase::Finished);
            m_observer->faxEnded(result);
        });
    }

    void releaseSpandsp()
    {
        if (m_fax) {
            fax_free(m_fax);
            m_fax = nullptr;
            m_t30 = nullptr;
        }
    }

    void removeTemporaries()
    {
        if (!m_sendTemp.isEmpty())
            QFile::remove(m_sendTemp);
        if (!m_receiveTemp.isEmpty())
            QFile::remove(m_receiveTemp);
        m_sendTemp.clear();
        m_receiveTemp.clear();
    }

    // Events are held while spandsp runs and delivered once it has returned.
    void post(std::function<void()> event) { m_pending.push_back(std::move(event)); }

    void flush()
    {
        if (m_flushing)
            return;
        m_flushing = true;
        for (std::size_t i = 0; i < m_pending.size(); ++i) {
            auto event = std::move(m_pending[i]);
            event();
        }
        m_pending.clear();
        m_flushing = false;
    }

    FaxEndpointConfig m_config;
    FaxEndpointObserver *m_observer;
    fax_state_t *m_fax = nullptr;
    t30_state_t *m_t30 = nullptr;
    std::vector<std::int16_t> m_buffer;
    std::vector<std::function<void()>> m_pending;
    bool m_flushing = false;

    QString m_sendTemp, m_sendTiff, m_receiveTemp;
    int m_pagesInJob = 0;

    FaxPhase m_phase = FaxPhase::Idle;
    QString m_remoteId;
    int m_bitRate = 0;
    bool m_ecm = false;

    // sending
    bool m_awaitingConfirm = false;
    int m_confirmedPages = 0;
    // receiving
    bool m_pendingPageEnd = false;
    bool m_pendingLastPage = false;
    int m_rxTiffPage = 0;         // pages spandsp has written to the TIFF
    std::vector<int> m_keptPages; // of those, the ones we confirmed
    bool m_lastConfirmQueued = false;
    qint64 m_sentSinceConfirm = 0;
    bool m_receivedReported = false;

    // the page in progress
    int m_pageInImage = 0;
    qint64 m_imageSamples = 0;
    qint64 m_pageBytesTotal = 0;
    int m_sinceProgressReport = 0;
    int m_lastRows = -1;
    int m_lastEcmFrames = -1;
    std::vector<std::pair<int, bool>> m_pageEnds; // page number, confirmed
    t30_stats_t m_pageStats{};
    bool m_havePageStats = false;

    // watchdog
    bool m_watchdogArmed = true;
    bool m_progress = false;
    qint64 m_quietSamples = 0;

    // the end
    bool m_t30Done = false;
    int m_completion = T30_ERR_OK;
    int m_graceSamples = 0;
    bool m_finished = false;
};

FaxEndpointCore *createEndpoint(const FaxEndpointConfig &config, FaxEndpointObserver *observer)
{
    auto *endpoint = new SpandspEndpoint(config, observer);
    endpoint->setWatchdogArmed(config.watchdogArmed);
    return endpoint;
}

} // namespace

// SpandspModem.cpp
FaxModemCore *createModem(FaxModemHost *host);

namespace {

const FaxEngineModule kModule = {kFaxEngineModuleVersion, &createEndpoint, &createModem};

} // namespace

} // namespace tollvane::fax

TOLLVANE_MODULE_ENTRY(faxengine, tollvane::fax::kModule)
