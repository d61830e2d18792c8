#pragma once

#include "fax/engine/TApdAbstractFax.h"

#include <QString>

// The calling side of a fax call: dials PhoneNumber through the port that the line
// device has opened (OpenPassthrough: the port stands for the line, and the number goes
// out unchanged, as ATD would send it) and transmits every page of FaxFile.
//
// Events, in order: OnFaxLog lfaxTransmitStart when the call is placed; OnFaxStatus
// repeatedly (at least once a second while a page goes out); OnFaxPage after the far end
// confirmed each page; OnFaxLog lfaxTransmitOk only when T.30 ended without error and the
// far end confirmed every page, else lfaxTransmitFail; OnFaxError for a call that failed
// (a busy number or one that does not answer ends the send at once with ecFaxBusy or
// ecFaxNoAnswer); OnFaxFinish last.
namespace tollvane::fax {

class TApdSendFax : public TApdAbstractFax {
public:
    explicit TApdSendFax(line::TComponentOwner *owner = nullptr);
    ~TApdSendFax() override;

    // ---- properties
    QString PhoneNumber;
    int DialAttempts = 3;
    // Seconds between dialling attempts after a busy number or no answer.
    int DialRetryWait = 60;
    // A header line on each sent page; kept as a setting, no header is drawn.
    bool EnhTextEnabled = false;

    // ---- progress of the job (valid during and after a call)
    int PagesInJob() const;
    // The page being sent, from 1 (0 before the first page).
    int PageInProgress() const;
    // Bytes of the page in progress sent so far, and the page's size in bytes. Where
    // the engine gives no running count it is derived from the page's transmission time
    // at the negotiated rate, never beyond the page's size.
    long PageBytesSent() const;
    long PageBytesTotal() const;

    // ---- operations
    // Dials PhoneNumber through ComPort and sends FaxFile. Raises EAPDException
    // ecPortNotOpen ("Port not open") when no port is linked or the port is not open,
    // and ecFaxBadFile when FaxFile is not a readable fax page file.
    void StartSend();
};

} // namespace tollvane::fax
