#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// One end of a T.30 fax call over the call's audio: 8000 samples/s, 16-bit, mono, in
// whatever blocks the caller has. Synchronous and without threads: the caller feeds
// what the line brings with rx() and takes what goes to the line with tx(); every event
// is reported from inside those calls (or cancel()/callEnded()), after spandsp has
// returned, so an observer may call cancel() from an event.
//
// The protocol is spandsp's (V.17, V.29, V.27ter with V.21 signalling, ECM, MH/MR/T.6,
// CNG/CED). Pages cross to spandsp as temporary TIFF-F files made from our fax page
// files by our own page-file code; a received fax is stored as a fax page file (or as a
// TIFF, by the file's extension), holding exactly the pages that were received and
// confirmed. spandsp itself lives in the module "faxengine", loaded with the first
// endpoint, so a program that never faxes never loads it.
namespace tollvane::fax {

enum class FaxDirection { Send, Receive };

struct FaxEndpointConfig {
    // The calling party sends CNG and waits for the far end's DIS; the answering party
    // sends CED and DIS.
    bool calling = false;
    FaxDirection direction = FaxDirection::Receive;
    // Our identifier (TSI/CSI): at most 20 characters, longer text is cut.
    QByteArray localId;
    bool ecm = true;
    // Send: a fax page file, or a TIFF (.tif/.tiff), every page of which is sent.
    QString sendFile;
    // Receive: the file the fax is stored in, written only when at least one page was
    // received completely: a TIFF when it ends in .tif/.tiff, else a fax page file.
    QString receiveFile;
    // Where the temporary TIFF files of the call are made (created when missing); they
    // are named by faxTemporaryPattern() and removed when the call ends. Empty: the
    // "tmp" folder of the current folder (the home folder), see faxTemporaryFolder().
    QString tempFolder;
    // What we accept: our page file holds 1728- and 2048-pixel lines at 204 dpi,
    // standard and fine. Turning these off narrows what we advertise further.
    bool acceptWide = true;
    bool acceptFine = true;
    // The image modems we offer (all of them by default).
    bool v17 = true;
    bool v29 = true;
    bool v27ter = true;
    // A call that makes no T.30 progress for this long ends with FaxEndReason::Watchdog.
    // Time is counted in the audio samples given to rx(), and only while the watchdog is
    // armed: the caller decides when it runs (a line waiting for a call is not stalled).
    int watchdogSeconds = 60;
    bool watchdogArmed = true;
};

enum class FaxPhase {
    Idle,        // not started
    Tones,       // CNG or CED (phase A)
    Negotiation, // pre-message signalling (phase B)
    Image,       // page data (phase C)
    PostPage,    // post-message signalling (phase D)
    Release,     // the call is being released (phase E)
    Finished,
};

struct FaxPageInfo {
    int page = 0; // 1-based
    int rows = 0;
    int badRows = 0;
    bool fine = false;
    int width = 0;          // pixels
    int xResolution = 0;    // pixels per metre, as spandsp reports it
    int yResolution = 0;    // pixels per metre
    bool confirmed = false; // the receiver answered MCF or RTP
    int imageBytes = 0;     // the page's coded image as it went over the line
};

struct FaxProgress {
    int page = 0;          // page in progress (1-based), 0 before the first
    int pages = 0;         // pages of the job (sending), or received so far
    qint64 bytesSent = 0;  // of the page in progress: derived from the image time at the bit rate
    qint64 bytesTotal = 0; // size of the page in progress (sending); 0 when not known
};

enum class FaxEndReason {
    Success,     // T.30 ended without error and every page was confirmed
    T30Error,    // T.30 ended with an error (code and spandsp's text)
    Unconfirmed, // T.30 ended without error, but not every page was confirmed
    Watchdog,    // no T.30 progress within the watchdog time
    Cancelled,   // cancel()
    CallEnded,   // the call went away before T.30 ended
    FileError,   // a page file could not be read or written
};

struct FaxResult {
    FaxEndReason reason = FaxEndReason::Success;
    int t30Code = 0; // spandsp's T.30 completion code (0: none)
    QString text;    // English, for the log and error reports
    int pages = 0;   // pages confirmed (sent) or kept (received)
    bool success() const { return reason == FaxEndReason::Success; }
};

// Every method has an empty default; events come in the order they happen.
class FaxEndpointObserver {
public:
    virtual ~FaxEndpointObserver() = default;
    virtual void faxPhase(FaxPhase) {}
    virtual void faxRemoteId(const QString &) {}
    virtual void faxNegotiated(int /*bitRate*/, bool /*ecm*/) {}
    virtual void faxPageStarted(int /*page*/) {}
    virtual void faxProgress(const FaxProgress &) {}
    virtual void faxPageDone(const FaxPageInfo &) {}
    // Receiving: our confirmation (MCF) of the last page has gone out to the far end and
    // the call is in its end phase; hanging up now loses nothing.
    virtual void faxReceived(int /*pages*/) {}
    // The end; nothing follows. A received fax is already in its file.
    virtual void faxEnded(const FaxResult &) {}
};

// The engine's side of an endpoint, made by the module.
class FaxEndpointCore {
public:
    virtual ~FaxEndpointCore() = default;
    virtual void start() = 0;
    virtual int rx(const std::int16_t *samples, int count) = 0;
    virtual int tx(std::int16_t *samples, int count) = 0;
    virtual void cancel() = 0;
    virtual void callEnded() = 0;
    virtual void setWatchdogArmed(bool armed) = 0;
    virtual bool finished() const = 0;
    virtual FaxPhase phase() const = 0;
};

class FaxEndpoint {
public:
    // The observer must outlive the endpoint. Loads the module on first use; when it
    // cannot be loaded, start() ends the call at once with FaxEndReason::FileError.
    FaxEndpoint(FaxEndpointConfig config, FaxEndpointObserver *observer);
    ~FaxEndpoint();
    FaxEndpoint(const FaxEndpoint &) = delete;
    FaxEndpoint &operator=(const FaxEndpoint &) = delete;

    // Prepares the pages and starts T.30; a file that cannot be read ends the call here.
    void start();
    // Audio from the line. Returns `count`.
    int rx(const std::int16_t *samples, int count);
    // Audio to the line: always fills all `count` samples (silence when idle).
    int tx(std::int16_t *samples, int count);
    // Ends the call from our side (the pages received so far are kept).
    void cancel();
    // The call is gone (hung up, line dropped): ends T.30 and keeps what was received.
    void callEnded();
    void setWatchdogArmed(bool armed);
    bool finished() const;
    FaxPhase phase() const;

private:
    FaxEndpointConfig m_config;
    FaxEndpointObserver *m_observer;
    std::unique_ptr<FaxEndpointCore> m_core;
    bool m_failedToLoad = false;
    bool m_ended = false;
    QString m_loadError;
};

// The name pattern of the temporary files of fax calls, for a folder's name filter.
inline QString faxTemporaryPattern()
{
    return QStringLiteral("tollvane-fax-*.tif");
}

// Removes temporary fax files that a program killed during a fax call left in `folder`.
// Called at start, before any fax call can run; returns how many were removed.
int removeLeftoverFaxTemporaries(const QString &folder);

// The folder of the home folder in which the program's fax calls keep their temporary
// files ("tmp" under `home`).
QString faxTemporaryFolder(const QString &home);

} // namespace tollvane::fax
