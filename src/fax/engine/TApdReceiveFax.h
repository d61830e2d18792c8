#pragma once

#include "fax/engine/TApdAbstractFax.h"

#include <QDate>
#include <QString>

// The answering side of a fax call: receives one fax on the port that the line device
// has opened for the call and stores it as a fax page file in DestinationDir.
//
// The port's data channel is either a call already through (a voice call switched to
// data mode, a data call) or, after OpenPassthrough, the line itself: the component then
// answers the next call that rings on it, as a class 1 modem answers on RING.
//
// Events, in order: OnFaxAccept when the far end shows itself a fax machine; OnFaxLog
// lfaxReceiveStart; OnFaxPage after each page received completely; OnFaxStatus as the
// call goes on; OnFaxLog lfaxReceiveOk once our confirmation of the last page has been
// sent (the caller may hang up at once), or lfaxReceiveFail; OnFaxError for a call that
// failed; OnFaxFinish last. A reception cut short keeps every page received completely
// in FaxFile, a valid fax page file; one that got no complete page leaves no file.
namespace tollvane::fax {

enum TFaxNameMode { fnNone, fnCount, fnMonthDay };

class TApdReceiveFax : public TApdAbstractFax {
public:
    explicit TApdReceiveFax(line::TComponentOwner *owner = nullptr);
    ~TApdReceiveFax() override;

    // ---- properties
    TFaxNameMode FaxNameMode = fnCount;
    bool OneFax = false;
    QString DestinationDir;

    // ---- events
    TFaxAcceptEvent OnFaxAccept;

    // ---- operations
    // Starts receiving one fax on ComPort. Raises EAPDException ecPortNotOpen ("Port not
    // open") when no port is linked, the port is closed, or it carries no data channel
    // (a call without voice media). A second call while a reception is under way, or
    // while the component waits for the call on a passthrough line, does nothing.
    void StartReceive();

    // The name a new fax takes in DestinationDir under FaxNameMode fnMonthDay: month
    // and day (two digits each), the lowest four-digit sequence number from 0001 whose
    // file does not exist yet, "." and the extension; "NONAME.APF" when 0001 to 9999 are
    // all taken.
    static QString MonthDayFileName(const QString &folder, const QString &extension, const QDate &day);
    // The name of the next fax under FaxNameMode.
    QString NextFaxFileName() const;
};

} // namespace tollvane::fax
