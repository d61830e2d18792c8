#pragma once

#include "line/Component.h"

#include <QDate>
#include <QString>

#include <functional>

namespace tollvane::line {
class TApdComPort;
}

// The answering side of a fax call: receives one fax on the serial port that the line
// device has opened for the call and stores it as a fax page file in DestinationDir.
//
// This build carries no fax protocol engine yet. The component already has the shape
// its callers use (the main window's voice menu and the fax workspace), so they are
// complete; StartReceive refuses with "Port not open" until an engine gives the port
// a usable data channel, which is exactly the error the callers already expect when
// the call could not be switched to data mode.
namespace tollvane::fax {

enum TFaxClass { fcUnknown, fcDetect, fcClass1, fcClass2, fcClass2_0 };
enum TFaxNameMode { fnNone, fnCount, fnMonthDay };

// Log codes of OnFaxLog that the callers look at.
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

// The error StartReceive raises without an open port (an EAPDException).
constexpr int ecPortNotOpen = -1006;

class TApdReceiveFax;
using TFaxLogEvent = std::function<void(TApdReceiveFax *CP, TFaxLogCode LogCode)>;
using TFaxFinishEvent = std::function<void(TApdReceiveFax *CP, int ErrorCode)>;
using TFaxErrorEvent = std::function<void(TApdReceiveFax *CP, int ErrorCode)>;
using TFaxAcceptEvent = std::function<void(TApdReceiveFax *CP, bool &Accept)>;

class TApdReceiveFax : public line::TApdComponent {
public:
    explicit TApdReceiveFax(line::TComponentOwner *owner = nullptr);
    ~TApdReceiveFax() override;

    // ---- properties
    line::TApdComPort *ComPort = nullptr;
    TFaxClass FaxClass = fcClass1;
    QString FaxFileExt = QStringLiteral("APF");
    TFaxNameMode FaxNameMode = fnCount;
    bool OneFax = false;
    QString DestinationDir;

    // ---- events
    TFaxAcceptEvent OnFaxAccept;
    TFaxLogEvent OnFaxLog;
    TFaxFinishEvent OnFaxFinish;
    TFaxErrorEvent OnFaxError;

    // ---- operations
    // Starts receiving one fax on ComPort. Raises EAPDException ecPortNotOpen
    // ("Port not open") when no port is linked, the port is closed, or no fax engine
    // can use it.
    void StartReceive();
    // Aborts a reception in progress; nothing happens when none runs.
    void CancelFax();
    bool InProgress() const { return m_inProgress; }

    // The name a new fax takes in DestinationDir under FaxNameMode fnMonthDay: month
    // and day (two digits each), the lowest four-digit sequence number from 0001 whose
    // file does not exist yet, "." and the extension; "NONAME.APF" when 0001 to 9999 are
    // all taken.
    static QString MonthDayFileName(const QString &folder, const QString &extension, const QDate &day);

protected:
    void Notification(line::TApdComponent *component, TOperation operation) override;

private:
    bool m_inProgress = false;
};

} // namespace tollvane::fax
