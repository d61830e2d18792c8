#pragma once

#include "line/service/LineProvider.h"
#include "line/service/LineTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Our telephony service: the line functions the line device uses, over the
// providers loaded from "telephony.ini" in the home folder (one simulated line
// when there is none; see ProviderRegistry.h for the file and for how provider
// libraries register). One service per process, used only from the GUI thread.
// Messages reach each application's callback through the Qt event loop, never
// from inside the call that caused them, with the instance the line was opened
// with (Create: instance 0, param1 the new device index).
//
// Calls: an incoming call goes to the newest owner open of its device that takes its
// media mode (else to the newest owner open at all); its first message is CallState
// Offering with the new call handle as device. Ring reports (LineDevState Ringing,
// param3 the ring count) and other line states go to every open of the device that
// asked for them with setStatusMessages (Reinit and Removed to all). After a Reinit,
// initialize answers ReinitFailed until every application told has shut down. Asynchronous
// requests (makeCall, accept, answer, drop, setCallParams) return a positive request
// id; their Reply (param1 the id, param2 0 or a ServiceError) comes before any state
// the provider reports while serving the request. Errors found before the provider
// is asked (bad handle, address, mode) are returned at once and get no Reply.
namespace tollvane::line {

using LineCallback = std::function<void(const LineMessage &)>;

class TelephonyService : public QObject {
    Q_OBJECT
public:
    explicit TelephonyService(std::vector<std::unique_ptr<LineProvider>> providers,
                              QObject *parent = nullptr);
    ~TelephonyService() override;

    // The process's service, created on first use from the current folder's
    // telephony.ini. `install` replaces it (the program at start, tests).
    static TelephonyService &instance();
    static void install(std::unique_ptr<TelephonyService> service);
    static bool installed();

    LineResult initialize(LineCallback callback, const QString &appName, LineAppHandle *app,
                          std::uint32_t *numDevices);
    LineResult shutdown(LineAppHandle app);
    LineResult negotiateApiVersion(LineAppHandle app, std::uint32_t device, std::uint32_t lowVersion,
                                   std::uint32_t highVersion, std::uint32_t *version,
                                   std::uint32_t *extensionId);
    LineResult getDevCaps(LineAppHandle app, std::uint32_t device, std::uint32_t version,
                          std::uint32_t extensionId, LineDevCaps *caps);
    LineResult open(LineAppHandle app, std::uint32_t device, LineHandle *line, std::uint32_t version,
                    std::uint32_t extensionId, std::uintptr_t instance, std::uint32_t privileges,
                    std::uint32_t mediaModes);
    LineResult close(LineHandle line);
    LineResult setStatusMessages(LineHandle line, std::uint32_t lineStates, std::uint32_t addressStates);
    // Asynchronous: a positive request id, answered by a Reply message.
    LineResult makeCall(LineHandle line, CallHandle *call, const QString &destAddress,
                        std::uint32_t countryCode, const CallParams *params);
    LineResult accept(CallHandle call);
    LineResult answer(CallHandle call);
    LineResult drop(CallHandle call);
    LineResult setCallParams(CallHandle call, std::uint32_t bearerMode, std::uint32_t minRate,
                             std::uint32_t maxRate);
    LineResult deallocateCall(CallHandle call);
    LineResult getCallInfo(CallHandle call, CallInfo *info);
    LineResult getCallStatus(CallHandle call, CallStatus *status);
    // deviceClass "wave/in", "wave/out" or "comm/datamodem" (any letter case): the
    // wave device id or the communications handle of the call. All three are the same
    // positive id, which WaveOutput/WaveInput open and lineAudio() (LineAudioRegistry.h)
    // turns into the call's CallAudio for the data channel under the fax engine. It
    // stays valid until the call is deallocated; ResourceUnavail while the provider
    // has no audio for the call yet.
    LineResult getId(CallHandle call, const QString &deviceClass, std::int32_t *id);
    LineResult monitorDigits(CallHandle call, std::uint32_t digitModes);
    LineResult translateAddress(LineAppHandle app, std::uint32_t device, std::uint32_t version,
                                const QString &address, std::uint32_t card, std::uint32_t options,
                                QString *dialable);

    // For the control socket and status: the providers and their lines.
    const std::vector<std::unique_ptr<LineProvider>> &providers() const;

    // Each line's last reported condition (a SIP line's registration), in device order;
    // lines that never reported one are left out.
    struct LineConditionReport {
        std::uint32_t device = 0;
        QString lineName;
        LineCondition condition = LineCondition::Registering;
        QString detail;
    };
    std::vector<LineConditionReport> lineConditions() const;

signals:
    // A line's condition changed (GUI thread).
    void lineConditionChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tollvane::line
