#include "fax/engine/FaxComponentEngine.h"

#include "fax/FaxReader.h"
#include "fax/engine/FaxSession.h"
#include "line/port/TApdComPort.h"
#include "line/service/DataLine.h"
#include "platform/ApdException.h"
#include "platform/ErrorReport.h"

#include <QFileInfo>

namespace tollvane::fax {

namespace {

using line::DataLine;

// OnFaxStatus at least this often while a call runs.
constexpr int kStatusMs = 1000;
// A dialled number that neither answers nor fails within this long is given up.
constexpr int kDialLimitMs = 60000;
// Our last confirmation has left the fax engine once the line has taken every frame
// queued at that moment, and these few more (the tail of the signal).
constexpr std::uint64_t kDrainMarginFrames = 3;
constexpr int kDrainTickMs = 20;
constexpr int kDrainMaxTicks = 100; // 2 s: a line that takes nothing more is gone anyway

[[noreturn]] void raisePortNotOpen()
{
    throw EAPDException(ecPortNotOpen, QStringLiteral("Port not open"));
}

int errorOf(const FaxResult &result)
{
    switch (result.reason) {
    case FaxEndReason::Success:
        return ecOK;
    case FaxEndReason::T30Error:
    case FaxEndReason::Unconfirmed:
        return ecFaxProtocol;
    case FaxEndReason::Watchdog:
        return ecFaxStalled;
    case FaxEndReason::Cancelled:
        return ecFaxCancelled;
    case FaxEndReason::CallEnded:
        return ecFaxHungUp;
    case FaxEndReason::FileError:
        return ecFaxBadFile;
    }
    return ecFaxProtocol;
}

} // namespace

TApdAbstractFax::Engine::Engine(TApdAbstractFax *component, Role role) : m_component(component), m_role(role)
{
    m_statusTimer.setInterval(kStatusMs);
    QObject::connect(&m_statusTimer, &QTimer::timeout, &m_context, [this] { status(false, false); });
    m_dialLimit.setSingleShot(true);
    m_dialLimit.setInterval(kDialLimitMs);
    QObject::connect(&m_dialLimit, &QTimer::timeout, &m_context, [this] {
        if (m_channel)
            m_channel->hangUp();
        redialOrFail(ecFaxNoAnswer, QStringLiteral("No answer"));
    });
    m_redial.setSingleShot(true);
    QObject::connect(&m_redial, &QTimer::timeout, &m_context, [this] { dial(); });
    m_drain.setInterval(kDrainTickMs);
    QObject::connect(&m_drain, &QTimer::timeout, &m_context, [this] { reportReceivedWhenSent(); });
}

TApdAbstractFax::Engine::~Engine()
{
    stopListening();
    m_session.reset(); // stops its thread; the pages received so far stay
}

std::shared_ptr<line::DataLine> TApdAbstractFax::Engine::takeChannel() const
{
    line::TApdComPort *port = m_component->ComPort;
    if (!port || !port->Open())
        return nullptr;
    std::shared_ptr<DataLine> channel = port->Channel();
    if (!channel || channel->closed())
        return nullptr;
    return channel;
}

void TApdAbstractFax::Engine::listen()
{
    stopListening();
    m_channelConnection = QObject::connect(m_channel.get(), &DataLine::lineEvent, &m_context,
                                           [this](DataLine::Event e) { lineEvent(int(e)); });
}

void TApdAbstractFax::Engine::stopListening()
{
    QObject::disconnect(m_channelConnection);
}

void TApdAbstractFax::Engine::startReceive(std::function<QString()> fileName, bool oneFax,
                                           std::function<bool()> accept)
{
    std::shared_ptr<DataLine> channel = takeChannel();
    if (!channel)
        raisePortNotOpen();
    if (m_running)
        return; // one reception at a time: a second request neither restarts T.30 nor names a file
    m_channel = std::move(channel);
    m_fileName = std::move(fileName);
    m_accept = std::move(accept);
    m_oneFax = oneFax;
    m_record = {};
    m_running = true;
    m_portClosed = false;
    m_closingError = ecOK;
    listen();
    if (m_channel->through()) {
        QTimer::singleShot(0, &m_context, [this] {
            if (m_running && !m_session)
                callThrough();
        });
        return;
    }
    // The line itself: answer the next call that rings on it.
    m_waiting = true;
    if (m_channel->answer() < 0)
        failLater(ecFaxHungUp, QStringLiteral("The line cannot answer"));
}

void TApdAbstractFax::Engine::startSend(const QString &file, const QString &number, int attempts,
                                        int retryWaitMs)
{
    std::shared_ptr<DataLine> channel = takeChannel();
    if (!channel)
        raisePortNotOpen();
    if (!QFileInfo(file).isReadable())
        throw EAPDException(ecFaxBadFile, QStringLiteral("Cannot read fax file %1").arg(file));
    if (m_running)
        return;
    m_channel = std::move(channel);
    m_sendFile = file;
    m_number = number;
    m_attempts = std::max(1, attempts);
    m_retryWaitMs = retryWaitMs;
    m_attempt = 0;
    m_record = {};
    // The job's size is known before the call: the send window shows it from the start.
    try {
        FaxReader reader(file);
        m_record.pagesInJob = reader.pageCount();
    } catch (const std::exception &) {
        // A TIFF, or a file the engine will refuse itself: the engine's figures come later.
    }
    m_running = true;
    m_portClosed = false;
    m_closingError = ecOK;
    listen();
    if (m_channel->through()) {
        QTimer::singleShot(0, &m_context, [this] {
            if (m_running && !m_session) {
                if (m_component->OnFaxLog)
                    m_component->OnFaxLog(m_component, lfaxTransmitStart);
                callThrough();
            }
        });
        return;
    }
    QTimer::singleShot(0, &m_context, [this] {
        if (m_running && !m_session)
            dial();
    });
}

void TApdAbstractFax::Engine::dial()
{
    if (!m_running || !m_channel)
        return;
    ++m_attempt;
    if (m_attempt == 1 && m_component->OnFaxLog)
        m_component->OnFaxLog(m_component, lfaxTransmitStart);
    if (!m_running)
        return; // the handler cancelled
    m_waiting = true;
    status(true, false);
    const line::LineResult result = m_channel->dial(m_number);
    if (result < 0) {
        m_waiting = false;
        finish(ecFaxNoDialTone, QStringLiteral("The line could not place the call (error %1)")
                                    .arg(QString::number(std::uint32_t(result), 16)));
        return;
    }
    m_dialLimit.start();
}

void TApdAbstractFax::Engine::redialOrFail(int error, const QString &text)
{
    m_dialLimit.stop();
    m_waiting = false;
    if (m_role == Role::Send && m_attempt < m_attempts && m_running) {
        m_redial.start(m_retryWaitMs);
        return;
    }
    finish(error, text);
}

void TApdAbstractFax::Engine::lineEvent(int event)
{
    if (!m_running)
        return;
    switch (DataLine::Event(event)) {
    case DataLine::Event::Ring:
        status(false, false);
        break;
    case DataLine::Event::Connected:
        m_dialLimit.stop();
        if (!m_session)
            callThrough();
        break;
    case DataLine::Event::Busy:
        if (!m_session)
            redialOrFail(ecFaxBusy, QStringLiteral("Line busy"));
        break;
    case DataLine::Event::NoAnswer:
        if (!m_session)
            redialOrFail(ecFaxNoAnswer, QStringLiteral("No answer"));
        break;
    case DataLine::Event::HungUp:
        if (m_session) {
            // The call's audio has ended with it: the session sees that and ends on its
            // own, a success when everything had been confirmed (a far end that hangs up
            // after its last confirmation is normal).
            m_closingError = ecFaxHungUp;
        } else if (m_role == Role::Send) {
            redialOrFail(ecFaxHungUp, QStringLiteral("The call ended before the fax began"));
        }
        // Receiving on the line: a caller who gave up before the answer; wait on.
        break;
    case DataLine::Event::Closed:
        m_portClosed = true;
        m_redial.stop();
        m_dialLimit.stop();
        if (m_session) {
            m_closingError = ecFaxHungUp;
            const auto audio = m_channel ? m_channel->audio() : nullptr;
            if (!audio || !audio->ended.load(std::memory_order_acquire))
                m_session->cancel();
        } else {
            // Inside the line device's close: the end comes from the event loop.
            failLater(ecFaxHungUp, QStringLiteral("The port was closed"));
        }
        break;
    }
}

void TApdAbstractFax::Engine::callThrough()
{
    m_waiting = false;
    if (m_role == Role::Receive && m_component->OnFaxLog) {
        m_component->OnFaxLog(m_component, lfaxReceiveStart);
        if (!m_running)
            return;
    }
    beginSession();
}

void TApdAbstractFax::Engine::beginSession()
{
    FaxEndpointConfig config;
    config.localId = m_component->StationID().toLatin1();
    if (m_role == Role::Receive) {
        config.calling = false;
        config.direction = FaxDirection::Receive;
        config.receiveFile = m_fileName ? m_fileName() : QString();
        m_component->FaxFile = config.receiveFile;
    } else {
        // We dialled it (or took the call through on the port): the calling side.
        config.calling = true;
        config.direction = FaxDirection::Send;
        config.sendFile = m_sendFile;
    }
    m_receivedAll = false;
    m_accepted = false;
    m_session = std::make_unique<FaxSession>(config);
    FaxSession *s = m_session.get();
    QObject::connect(s, &FaxSession::phaseChanged, &m_context, [this](FaxPhase phase) {
        if (phase == FaxPhase::Negotiation && m_role == Role::Receive && !m_accepted) {
            m_accepted = true;
            if (m_accept && !m_accept()) {
                m_closingError = ecFaxCancelled;
                if (m_session)
                    m_session->cancel();
                return;
            }
        }
        status(false, false);
    });
    QObject::connect(s, &FaxSession::remoteId, &m_context, [this](const QString &id) {
        m_record.remoteId = id;
        status(false, false);
    });
    QObject::connect(s, &FaxSession::negotiated, &m_context, [this](int bitRate, bool ecm) {
        m_record.bitRate = bitRate;
        m_record.ecm = ecm;
        status(false, false);
    });
    QObject::connect(s, &FaxSession::pageStarted, &m_context, [this](int page) {
        m_record.pageInProgress = page;
        m_record.pageBytesSent = 0;
        status(false, false);
    });
    QObject::connect(s, &FaxSession::progress, &m_context,
                     [this](const FaxProgress &p) { progress(p); });
    QObject::connect(s, &FaxSession::pageDone, &m_context, [this](const FaxPageInfo &p) { pageDone(p); });
    QObject::connect(s, &FaxSession::received, &m_context, [this](int) { received(); });
    QObject::connect(s, &FaxSession::ended, &m_context, [this](const FaxResult &r) { sessionEnded(r); });
    m_statusTimer.start();
    status(true, false);
    s->start(m_channel->audio());
}

void TApdAbstractFax::Engine::progress(const FaxProgress &p)
{
    m_record.pageInProgress = p.page;
    if (m_role == Role::Send)
        m_record.pagesInJob = p.pages;
    m_record.pageBytesTotal = long(p.bytesTotal);
    m_record.pageBytesSent = long(p.bytesTotal > 0 ? std::min(p.bytesSent, p.bytesTotal) : p.bytesSent);
    status(false, false);
}

void TApdAbstractFax::Engine::pageDone(const FaxPageInfo &page)
{
    if (m_role == Role::Send && !page.confirmed)
        return;
    m_record.pagesDone = std::max(m_record.pagesDone, page.page);
    if (m_role == Role::Send)
        m_record.pageBytesSent = m_record.pageBytesTotal;
    if (m_component->OnFaxPage)
        m_component->OnFaxPage(m_component, page.page);
    status(false, false);
}

void TApdAbstractFax::Engine::received()
{
    // The engine has made our confirmation of the last page, but its audio still waits
    // in the line's queue: the caller answers log code 5 by hanging up at once, and the
    // far end must hear that confirmation first. So the code waits until the line has
    // taken what was queued.
    m_receivedAll = true;
    m_receivedPending = true;
    const std::shared_ptr<line::CallAudio> audio = m_channel ? m_channel->audio() : nullptr;
    if (!audio) {
        reportReceived();
        return;
    }
    m_drainTarget = audio->framesSent.load(std::memory_order_acquire) + audio->toLine.size() + kDrainMarginFrames;
    m_drainTicks = 0;
    reportReceivedWhenSent();
    if (m_receivedPending)
        m_drain.start();
}

void TApdAbstractFax::Engine::reportReceivedWhenSent()
{
    const std::shared_ptr<line::CallAudio> audio = m_channel ? m_channel->audio() : nullptr;
    if (audio && !audio->ended.load(std::memory_order_acquire) &&
        audio->framesSent.load(std::memory_order_acquire) < m_drainTarget && ++m_drainTicks < kDrainMaxTicks)
        return;
    reportReceived();
}

void TApdAbstractFax::Engine::reportReceived()
{
    m_drain.stop();
    if (!m_receivedPending)
        return;
    m_receivedPending = false;
    if (m_component->OnFaxLog)
        m_component->OnFaxLog(m_component, lfaxReceiveOk);
}

void TApdAbstractFax::Engine::sessionEnded(const FaxResult &result)
{
    // The session is done with its thread; let it go once this signal has returned.
    QTimer::singleShot(0, &m_context, [this] {
        if (m_session && !m_session->running())
            m_session.reset();
    });
    m_record.pagesDone = std::max(m_record.pagesDone, result.pages);
    reportReceived(); // code 5 before the end, if it still waited for the line
    // The line went down after the far end had confirmed every page: it has the fax.
    const bool allConfirmed = m_role == Role::Send && m_closingError == ecFaxHungUp &&
                              m_record.pagesInJob > 0 && m_record.pagesDone >= m_record.pagesInJob;
    if (result.success() || (m_role == Role::Receive && m_receivedAll) || allConfirmed) {
        finish(ecOK, QString());
        return;
    }
    int error = errorOf(result);
    if (m_closingError != ecOK && (result.reason == FaxEndReason::Cancelled ||
                                   result.reason == FaxEndReason::CallEnded))
        error = m_closingError;
    finish(error, result.text);
}

void TApdAbstractFax::Engine::failLater(int error, const QString &text)
{
    QTimer::singleShot(0, &m_context, [this, error, text] {
        if (m_running)
            finish(error, text);
    });
}

void TApdAbstractFax::Engine::finish(int error, const QString &text)
{
    if (!m_running)
        return;
    m_statusTimer.stop();
    m_dialLimit.stop();
    m_redial.stop();
    m_waiting = false;
    m_record.error = error;
    m_record.errorText = text;
    const bool again = m_role == Role::Receive && !m_oneFax && error == ecOK && !m_portClosed && m_channel &&
                       m_channel->passthrough() && !m_channel->closed();
    m_running = false;
    if (!again) {
        stopListening();
        m_channel.reset();
    }
    TApdAbstractFax *cp = m_component;
    if (error == ecOK) {
        if (m_role == Role::Send && cp->OnFaxLog)
            cp->OnFaxLog(cp, lfaxTransmitOk);
    } else {
        if (cp->OnFaxLog)
            cp->OnFaxLog(cp, m_role == Role::Send ? lfaxTransmitFail : lfaxReceiveFail);
        if (cp->OnFaxError)
            cp->OnFaxError(cp, error);
    }
    status(false, true);
    if (cp->OnFaxFinish)
        cp->OnFaxFinish(cp, error);
    if (again && m_channel && !m_channel->closed() && !m_running) {
        // Not one fax only: the line waits for the next caller.
        m_running = true;
        m_waiting = true;
        m_record = {};
        if (m_channel->answer() < 0)
            failLater(ecFaxHungUp, QStringLiteral("The line cannot answer"));
    }
}

void TApdAbstractFax::Engine::status(bool first, bool last)
{
    if (m_component->OnFaxStatus)
        m_component->OnFaxStatus(m_component, first, last);
}

void TApdAbstractFax::Engine::cancel()
{
    if (!m_running)
        return;
    m_closingError = ecFaxCancelled;
    if (m_session) {
        m_session->cancel(); // its end reports the cancel, pages kept
        return;
    }
    m_redial.stop();
    m_dialLimit.stop();
    if (m_channel && m_waiting)
        m_channel->hangUp();
    failLater(ecFaxCancelled, QStringLiteral("Cancelled"));
}

void TApdAbstractFax::Engine::portGone()
{
    m_closingError = ecFaxHungUp;
    if (m_session)
        m_session->cancel();
    stopListening();
    m_channel.reset();
    m_running = false;
    m_statusTimer.stop();
    m_dialLimit.stop();
    m_redial.stop();
}

} // namespace tollvane::fax
