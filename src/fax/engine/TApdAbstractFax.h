#pragma once

#include "line/Component.h"

#include <QString>

#include <functional>
#include <memory>

namespace tollvane::line {
class TApdComPort;
}

// What the fax send and receive components share: the port they work on, the
// identifiers, the events and what is known of the call in progress. A component runs
// T.30 (the fax engine) on the data channel of the port that the line device opened for
// the call; every event fires on the GUI thread, from the event loop, never from inside
// the operation that caused it.
namespace tollvane::fax {

enum TFaxClass { fcUnknown, fcDetect, fcClass1, fcClass2, fcClass2_0 };

// Log codes of OnFaxLog.
enum TFaxLogCode : int {
    lfaxNone = 0,
    lfaxTransmitStart = 1,
    lfaxTransmitOk = 2,
    lfaxTransmitFail = 3,
    lfaxReceiveStart = 4,
    lfaxReceiveOk = 5,
    lfaxReceiveSkip = 6,
    lfaxReceiveFail = 7,
};

// Error codes (EAPDException codes, and the ErrorCode of OnFaxError and OnFaxFinish;
// OnFaxFinish gives 0 for a fax that went through).
constexpr int ecOK = 0;
constexpr int ecPortNotOpen = -1006;  // "Port not open": no port, a closed port, no data channel
constexpr int ecFaxBusy = -8101;      // the number dialled was busy
constexpr int ecFaxNoAnswer = -8102;  // the number dialled did not answer
constexpr int ecFaxHungUp = -8103;    // the line went down before the fax was through
constexpr int ecFaxStalled = -8104;   // no T.30 progress for a minute (the watchdog)
constexpr int ecFaxCancelled = -8105; // CancelFax
constexpr int ecFaxProtocol = -8106;  // T.30 ended with an error (LastErrorText says which)
constexpr int ecFaxBadFile = -8107;   // the fax file to send cannot be read
constexpr int ecFaxNoDialTone = -8108; // the port's line could not place the call

class TApdAbstractFax;
using TFaxLogEvent = std::function<void(TApdAbstractFax *CP, TFaxLogCode LogCode)>;
using TFaxFinishEvent = std::function<void(TApdAbstractFax *CP, int ErrorCode)>;
using TFaxErrorEvent = std::function<void(TApdAbstractFax *CP, int ErrorCode)>;
using TFaxStatusEvent = std::function<void(TApdAbstractFax *CP, bool First, bool Last)>;
using TFaxAcceptEvent = std::function<void(TApdAbstractFax *CP, bool &Accept)>;
// A page went through: received completely (receiving) or confirmed by the far end
// (sending). Page counts from 1.
using TFaxPageEvent = std::function<void(TApdAbstractFax *CP, int Page)>;

class TApdAbstractFax : public line::TApdComponent {
public:
    explicit TApdAbstractFax(line::TComponentOwner *owner);
    ~TApdAbstractFax() override;

    // ---- properties
    line::TApdComPort *ComPort = nullptr;
    // Kept for the windows' settings: there is no AT modem on these lines, T.30 runs
    // in the program over the call's audio whatever they say.
    TFaxClass FaxClass = fcClass1;
    QString ModemInit;
    QString FaxFileExt = QStringLiteral("APF");
    // Our station identifier (T.30's TSI/CSI): at most 20 characters, longer text is cut.
    const QString &StationID() const { return m_stationId; }
    void SetStationID(const QString &id);
    // The fax page file sent (TApdSendFax) or being received into (TApdReceiveFax).
    QString FaxFile;

    // ---- events
    TFaxStatusEvent OnFaxStatus;
    TFaxLogEvent OnFaxLog;
    TFaxErrorEvent OnFaxError;
    TFaxFinishEvent OnFaxFinish;
    TFaxPageEvent OnFaxPage;

    // ---- the call in progress (or the last one)
    bool InProgress() const;
    // The far end's station identifier, as it sent it (empty until known).
    QString RemoteID() const;
    // Negotiated bit rate (0 until known) and whether ECM is in use.
    int BitRate() const;
    bool ErrorCorrection() const;
    // The error of the last failed call, with a text saying what went wrong.
    int LastError() const;
    QString LastErrorText() const;

    // Aborts the fax call in progress: OnFaxError (ecFaxCancelled) and OnFaxFinish
    // follow from the event loop; nothing happens when none runs. Pages already
    // received completely stay in the file.
    void CancelFax();

protected:
    void Notification(line::TApdComponent *component, TOperation operation) override;

    struct Engine;
    std::unique_ptr<Engine> m_engine;

private:
    QString m_stationId;
};

} // namespace tollvane::fax
