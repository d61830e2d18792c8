#include "line/service/TelephonyService.h"

#include "line/service/AudioWake.h"
#include "line/service/DataLine.h"
#include "line/service/DialString.h"
#include "line/service/LineAudioRegistry.h"
#include "line/service/PassthroughLines.h"
#include "line/service/ProviderRegistry.h"
#include "platform/ErrorReport.h"
#include "platform/Tick.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <map>
#include <set>
#include <utility>

namespace tollvane::line {

namespace {

constexpr std::uint32_t kKnownMediaModes = MediaMode::Unknown | MediaMode::InteractiveVoice |
                                           MediaMode::AutomatedVoice | MediaMode::DataModem |
                                           MediaMode::G3Fax;
constexpr std::uint32_t kKnownBearers =
    BearerMode::Voice | BearerMode::Speech | BearerMode::Data | BearerMode::Passthrough;

bool singleBit(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

TelephonyService *g_service = nullptr;

void destroyService()
{
    delete g_service;
    g_service = nullptr;
}

} // namespace

struct TelephonyService::Impl {
    // Receives a provider's events on the provider's thread and queues each one for the
    // GUI thread; nothing is looked at or changed here.
    class Sink : public ProviderEvents {
    public:
        Sink(Impl *d, int provider) : d(d), provider(provider) {}
        void callOffered(int line, ProviderCallId call, const CallInfo &info) override
        {
            d->post([d = d, p = provider, line, call, info] { d->onOffered(p, line, call, info); });
        }
        void ring(int line, ProviderCallId call, int ringCount) override
        {
            d->post([d = d, p = provider, line, call, ringCount] { d->onRing(p, line, call, ringCount); });
        }
        void callState(ProviderCallId call, std::uint32_t state, std::uint32_t mode) override
        {
            d->post([d = d, p = provider, call, state, mode] { d->onState(p, call, state, mode); });
        }
        void callInfo(ProviderCallId call, const CallInfo &info, std::uint32_t changed) override
        {
            d->post([d = d, p = provider, call, info, changed] { d->onInfo(p, call, info, changed); });
        }
        void digit(ProviderCallId call, char digit) override
        {
            d->post([d = d, p = provider, call, digit] { d->onDigit(p, call, digit); });
        }
        void lineState(int line, std::uint32_t state) override
        {
            d->post([d = d, p = provider, line, state] { d->onLineState(p, line, state); });
        }
        void lineCreated(int line) override
        {
            d->post([d = d, p = provider, line] { d->onLineCreated(p, line); });
        }
        void lineCondition(int line, LineCondition condition, const QString &detail) override
        {
            d->post([d = d, p = provider, line, condition, detail] {
                d->onLineCondition(p, line, condition, detail);
            });
        }

    private:
        Impl *d;
        int provider;
    };

    struct Device {
        int provider;
        int line; // index within the provider
    };
    struct App {
        LineCallback callback;
        QString name;
    };
    struct Line {
        LineAppHandle app;
        std::uint32_t device;
        std::uintptr_t instance;
        std::uint32_t privileges;
        std::uint32_t mediaModes;
        std::uint32_t lineStates = 0;
        std::uint32_t addressStates = 0;
    };
    struct Call {
        LineHandle line;
        int provider;
        ProviderCallId id;
        CallInfo info;
        CallStatus status;
        std::uint32_t digitModes = 0;
        int audioId = 0;
        // Placed with the passthrough bearer: no provider call (id 0), the line held
        // for the port (PassthroughLines).
        bool passthrough = false;
    };

    explicit Impl(TelephonyService *q) : q(q), passthrough(providers) {}

    TelephonyService *q;
    std::vector<std::unique_ptr<LineProvider>> providers;
    std::vector<std::unique_ptr<Sink>> sinks;
    std::vector<Device> devices;
    std::map<LineAppHandle, App> apps;
    std::map<LineHandle, Line> lines;
    std::map<CallHandle, Call> calls;
    std::map<std::pair<int, ProviderCallId>, CallHandle> byProvider;
    std::map<std::uint32_t, int> providerOpens; // device -> number of opens of it
    // Applications told to re-initialize that have not shut down yet: until they have,
    // a new initialize is refused with the re-initialisation error, as TAPI does.
    std::set<LineAppHandle> reinitPending;
    std::map<std::uint32_t, TelephonyService::LineConditionReport> conditions; // by device
    PassthroughLines passthrough;
    LineAppHandle nextApp = 1;
    LineHandle nextLine = 1;
    CallHandle nextCall = 1;
    LineResult nextRequest = 1;

    // Everything that reaches an application goes through here: queued to the GUI
    // thread's event loop, in the order posted, never run inside the caller.
    void post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(
            q, [work = std::move(work)] { guarded(work); }, Qt::QueuedConnection);
    }

    void deliver(LineAppHandle app, const LineMessage &message)
    {
        auto it = apps.find(app);
        if (it == apps.end())
            return;                                  // shut down meanwhile
        LineCallback callback = it->second.callback; // the app may shut down inside it
        guarded([&] { callback(message); });
    }

    void deliverToLine(LineHandle handle, LineMessageKind kind, std::uint32_t device, std::uint32_t p1,
                       std::uint32_t p2 = 0, std::uint32_t p3 = 0)
    {
        auto it = lines.find(handle);
        if (it == lines.end())
            return;
        deliver(it->second.app, LineMessage{kind, device, it->second.instance, p1, p2, p3});
    }

    // Answered later by a Reply message. The reply is queued before `work` runs, so it
    // reaches the application before any event the provider reports from inside `work`;
    // it reads the result when it is delivered, by which time `work` has returned.
    LineResult replyLater(LineHandle line, const std::function<LineResult()> &work)
    {
        const LineResult request = nextRequest;
        nextRequest = nextRequest == 0x7FFFFFFF ? 1 : nextRequest + 1;
        auto result = std::make_shared<LineResult>(ServiceError::OperationFailed);
        auto it = lines.find(line);
        const LineAppHandle app = it == lines.end() ? 0 : it->second.app;
        const std::uintptr_t instance = it == lines.end() ? 0 : it->second.instance;
        post([this, app, instance, request, result] {
            deliver(app, LineMessage{LineMessageKind::Reply, 0, instance, static_cast<std::uint32_t>(request),
                                     static_cast<std::uint32_t>(*result), 0});
        });
        *result = work();
        return request;
    }

    int deviceOf(int provider, int line) const
    {
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].provider == provider && devices[i].line == line)
                return static_cast<int>(i);
        return -1;
    }

    bool providerLine(std::uint32_t device, ProviderLine *out) const
    {
        if (device >= devices.size())
            return false;
        const Device &dev = devices[device];
        const std::vector<ProviderLine> all = providers[dev.provider]->lines();
        if (dev.line < 0 || dev.line >= static_cast<int>(all.size()))
            return false;
        *out = all[dev.line];
        return true;
    }

    LineProvider &providerOf(const Call &call) { return *providers[call.provider]; }

    Call *findCall(CallHandle handle)
    {
        auto it = calls.find(handle);
        return it == calls.end() ? nullptr : &it->second;
    }

    Call *findProviderCall(int provider, ProviderCallId id, CallHandle *handle = nullptr)
    {
        auto it = byProvider.find({provider, id});
        if (it == byProvider.end())
            return nullptr;
        if (handle)
            *handle = it->second;
        return findCall(it->second);
    }

    void forgetCall(CallHandle handle)
    {
        auto it = calls.find(handle);
        if (it == calls.end())
            return;
        Call call = it->second;
        calls.erase(it);
        if (call.audioId) {
            unregisterDataLine(call.audioId);
            unregisterLineAudio(call.audioId);
        }
        if (call.passthrough) {
            passthrough.close(handle);
            return;
        }
        byProvider.erase({call.provider, call.id});
        if (auto audio = providers[call.provider]->audio(call.id)) {
            audio->ended.store(true, std::memory_order_release);
            audio->wakeConsumer();
        }
        if (call.status.callState != CallStateBit::Idle)
            providers[call.provider]->drop(call.id);
        providers[call.provider]->release(call.id);
    }

    void closeLine(LineHandle handle)
    {
        auto it = lines.find(handle);
        if (it == lines.end())
            return;
        std::vector<CallHandle> owned;
        for (const auto &[h, call] : calls)
            if (call.line == handle)
                owned.push_back(h);
        for (CallHandle h : owned)
            forgetCall(h);
        const std::uint32_t device = it->second.device;
        lines.erase(it);
        if (--providerOpens[device] == 0) {
            providerOpens.erase(device);
            providers[devices[device].provider]->closeLine(devices[device].line);
        }
    }

    // The line an incoming call goes to: the latest owner open of the device that
    // takes the call's media mode, else the latest owner open at all (the application
    // then decides itself whether the call is for it).
    LineHandle ownerFor(std::uint32_t device, std::uint32_t mediaMode) const
    {
        LineHandle matching = 0, any = 0;
        for (const auto &[h, line] : lines) {
            if (line.device != device || !(line.privileges & Privilege::Owner))
                continue;
            any = h;
            if (line.mediaModes & mediaMode)
                matching = h;
        }
        return matching ? matching : any;
    }

    // --- provider events, on the GUI thread

    void onOffered(int provider, int providerLine, ProviderCallId id, const CallInfo &info)
    {
        const int device = deviceOf(provider, providerLine);
        if (device < 0 || byProvider.count({provider, id}))
            return;
        if (passthrough.offered(provider, providerLine, id))
            return; // the line is held for a port: the call is its data line's
        const LineHandle owner = ownerFor(static_cast<std::uint32_t>(device), info.mediaMode);
        if (!owner)
            return; // nobody may take it; the provider goes on ringing into the void
        const CallHandle handle = nextCall++;
        Call call{owner, provider, id, info, {CallStateBit::Offering, 0}};
        calls.emplace(handle, call);
        byProvider[{provider, id}] = handle;
        deliverToLine(owner, LineMessageKind::CallState, handle, CallStateBit::Offering, 0, Privilege::Owner);
    }

    void onRing(int provider, int providerLine, ProviderCallId id, int ringCount)
    {
        if (passthrough.ring(provider, id))
            return;
        const int device = deviceOf(provider, providerLine);
        if (device < 0)
            return;
        for (LineHandle h : opensOf(static_cast<std::uint32_t>(device), LineDevStateBit::Ringing))
            deliverToLine(h, LineMessageKind::LineDevState, h, LineDevStateBit::Ringing, 0,
                          static_cast<std::uint32_t>(ringCount));
    }

    void onState(int provider, ProviderCallId id, std::uint32_t state, std::uint32_t mode)
    {
        if (passthrough.state(provider, id, state, mode))
            return;
        CallHandle handle = 0;
        Call *call = findProviderCall(provider, id, &handle);
        if (!call)
            return;
        call->status = {state, mode};
        deliverToLine(call->line, LineMessageKind::CallState, handle, state, mode, 0);
    }

    void onInfo(int provider, ProviderCallId id, const CallInfo &info, std::uint32_t changed)
    {
        CallHandle handle = 0;
        Call *call = findProviderCall(provider, id, &handle);
        if (!call)
            return;
        call->info = info;
        deliverToLine(call->line, LineMessageKind::CallInfo, handle, changed);
    }

    void onDigit(int provider, ProviderCallId id, char digit)
    {
        CallHandle handle = 0;
        Call *call = findProviderCall(provider, id, &handle);
        if (!call || !(call->digitModes & DigitMode::Dtmf))
            return;
        deliverToLine(call->line, LineMessageKind::MonitorDigits, handle,
                      static_cast<std::uint32_t>(static_cast<unsigned char>(digit)), DigitMode::Dtmf,
                      tick::now());
    }

    void onLineState(int provider, int providerLine, std::uint32_t state)
    {
        const int device = deviceOf(provider, providerLine);
        if (device < 0)
            return;
        // Re-initialisation and removal concern every open, asked for or not.
        const std::uint32_t always = LineDevStateBit::Reinit | LineDevStateBit::Removed;
        for (LineHandle h : opensOf(static_cast<std::uint32_t>(device), state, always & state)) {
            if (state & LineDevStateBit::Reinit) {
                auto it = lines.find(h);
                if (it != lines.end())
                    reinitPending.insert(it->second.app);
            }
            deliverToLine(h, LineMessageKind::LineDevState, h, state);
        }
        if (state & LineDevStateBit::Removed) {
            for (LineHandle h : opensOf(static_cast<std::uint32_t>(device), 0, ~0u)) {
                auto it = lines.find(h);
                if (it == lines.end())
                    continue;
                const Line line = it->second;
                closeLine(h);
                deliver(line.app, LineMessage{LineMessageKind::Close, h, line.instance, 0, 0, 0});
            }
        }
    }

    void onLineCreated(int provider, int providerLine)
    {
        if (deviceOf(provider, providerLine) >= 0)
            return;
        devices.push_back({provider, providerLine});
        const auto index = static_cast<std::uint32_t>(devices.size() - 1);
        std::vector<LineAppHandle> all;
        for (const auto &[h, app] : apps)
            all.push_back(h);
        for (LineAppHandle h : all)
            deliver(h, LineMessage{LineMessageKind::Create, 0, 0, index, 0, 0});
    }

    void onLineCondition(int provider, int providerLine, LineCondition condition, const QString &detail)
    {
        const int device = deviceOf(provider, providerLine);
        if (device < 0)
            return;
        LineConditionReport &report = conditions[std::uint32_t(device)];
        report.device = std::uint32_t(device);
        const std::vector<ProviderLine> lineList = providers[std::size_t(provider)]->lines();
        if (std::size_t(providerLine) < lineList.size())
            report.lineName = lineList[std::size_t(providerLine)].name;
        report.condition = condition;
        report.detail = detail;
        emit q->lineConditionChanged();
    }

    // The opens of `device` that asked for one of `states` (or get `forced` anyway).
    std::vector<LineHandle> opensOf(std::uint32_t device, std::uint32_t states,
                                    std::uint32_t forced = 0) const
    {
        std::vector<LineHandle> result;
        for (const auto &[h, line] : lines)
            if (line.device == device && ((line.lineStates & states) || forced))
                result.push_back(h);
        return result;
    }
};

TelephonyService::TelephonyService(std::vector<std::unique_ptr<LineProvider>> providers, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this))
{
    d->providers = std::move(providers);
    for (std::size_t p = 0; p < d->providers.size(); ++p) {
        const auto lines = d->providers[p]->lines();
        for (std::size_t l = 0; l < lines.size(); ++l)
            d->devices.push_back({static_cast<int>(p), static_cast<int>(l)});
    }
    for (std::size_t p = 0; p < d->providers.size(); ++p) {
        d->sinks.push_back(std::make_unique<Impl::Sink>(d.get(), static_cast<int>(p)));
        d->providers[p]->start(d->sinks.back().get());
    }
}

TelephonyService::~TelephonyService()
{
    // Passthrough lines end their calls while the providers still run.
    for (const auto &[h, call] : d->calls)
        if (call.passthrough)
            d->passthrough.close(h);
    // Providers stop first: after stop() no event can arrive for the sinks below.
    for (auto &provider : d->providers)
        provider->stop();
    for (const auto &[h, call] : d->calls)
        if (call.audioId)
            unregisterLineAudio(call.audioId);
}

TelephonyService &TelephonyService::instance()
{
    if (!g_service)
        install(std::make_unique<TelephonyService>(
            loadProviders(QDir::current().filePath(QStringLiteral("telephony.ini")))));
    return *g_service;
}

void TelephonyService::install(std::unique_ptr<TelephonyService> service)
{
    static bool routineAdded = false;
    if (!routineAdded && QCoreApplication::instance()) {
        // The service holds provider threads: it goes with the application object, not
        // with the static destructors after it.
        qAddPostRoutine(destroyService);
        routineAdded = true;
    }
    delete g_service;
    g_service = service.release();
}

bool TelephonyService::installed()
{
    return g_service != nullptr;
}

const std::vector<std::unique_ptr<LineProvider>> &TelephonyService::providers() const
{
    return d->providers;
}

std::vector<TelephonyService::LineConditionReport> TelephonyService::lineConditions() const
{
    std::vector<LineConditionReport> out;
    for (const auto &[device, report] : d->conditions)
        out.push_back(report);
    return out;
}

LineResult TelephonyService::initialize(LineCallback callback, const QString &appName, LineAppHandle *app,
                                        std::uint32_t *numDevices)
{
    if (!app || !numDevices || !callback)
        return ServiceError::InvalidPointer;
    if (!d->reinitPending.empty())
        return ServiceError::ReinitFailed;
    const LineAppHandle handle = d->nextApp++;
    d->apps.emplace(handle, Impl::App{std::move(callback), appName});
    *app = handle;
    *numDevices = static_cast<std::uint32_t>(d->devices.size());
    return 0;
}

LineResult TelephonyService::shutdown(LineAppHandle app)
{
    if (!d->apps.count(app))
        return ServiceError::InvalidAppHandle;
    std::vector<LineHandle> own;
    for (const auto &[h, line] : d->lines)
        if (line.app == app)
            own.push_back(h);
    for (LineHandle h : own)
        d->closeLine(h);
    d->apps.erase(app);
    d->reinitPending.erase(app);
    return 0;
}

LineResult TelephonyService::negotiateApiVersion(LineAppHandle app, std::uint32_t device,
                                                 std::uint32_t lowVersion, std::uint32_t highVersion,
                                                 std::uint32_t *version, std::uint32_t *extensionId)
{
    if (!d->apps.count(app))
        return ServiceError::InvalidAppHandle;
    if (device >= d->devices.size())
        return ServiceError::BadDeviceId;
    if (!version)
        return ServiceError::InvalidPointer;
    if (lowVersion > kApiVersion || highVersion < kApiVersion)
        return ServiceError::IncompatibleApiVersion;
    *version = kApiVersion;
    if (extensionId)
        *extensionId = 0;
    return 0;
}

LineResult TelephonyService::getDevCaps(LineAppHandle app, std::uint32_t device, std::uint32_t version,
                                        std::uint32_t, LineDevCaps *caps)
{
    if (!d->apps.count(app))
        return ServiceError::InvalidAppHandle;
    ProviderLine line;
    if (!d->providerLine(device, &line))
        return ServiceError::BadDeviceId;
    if (version != kApiVersion)
        return ServiceError::IncompatibleApiVersion;
    if (!caps)
        return ServiceError::InvalidPointer;
    caps->lineName = line.name;
    caps->mediaModes = line.mediaModes;
    caps->lineFeatures = line.lineFeatures;
    caps->bearerModes = line.bearerModes;
    caps->providerName = d->providers[d->devices[device].provider]->name();
    return 0;
}

LineResult TelephonyService::open(LineAppHandle app, std::uint32_t device, LineHandle *line,
                                  std::uint32_t version, std::uint32_t, std::uintptr_t instance,
                                  std::uint32_t privileges, std::uint32_t mediaModes)
{
    if (!d->apps.count(app))
        return ServiceError::InvalidAppHandle;
    ProviderLine caps;
    if (!d->providerLine(device, &caps))
        return ServiceError::BadDeviceId;
    if (version != kApiVersion)
        return ServiceError::IncompatibleApiVersion;
    if (!line)
        return ServiceError::InvalidPointer;
    const std::uint32_t kinds = privileges & ~Privilege::Monitor;
    if ((privileges & ~(Privilege::None | Privilege::Monitor | Privilege::Owner)) ||
        (kinds != 0 && !singleBit(kinds)) || privileges == 0 ||
        (privileges & Privilege::None && privileges != Privilege::None))
        return ServiceError::InvalidPrivilege;
    if (privileges & Privilege::Owner) {
        // An owner says which calls it takes; they must be calls the line can carry.
        if (mediaModes == 0 || (mediaModes & ~kKnownMediaModes) || (mediaModes & ~caps.mediaModes))
            return ServiceError::InvalidMediaMode;
    }
    if (d->providerOpens[device] == 0) {
        const LineResult result =
            d->providers[d->devices[device].provider]->openLine(d->devices[device].line, mediaModes);
        if (result < 0) {
            d->providerOpens.erase(device);
            return result;
        }
    }
    ++d->providerOpens[device];
    const LineHandle handle = d->nextLine++;
    d->lines.emplace(handle, Impl::Line{app, device, instance, privileges, mediaModes});
    *line = handle;
    return 0;
}

LineResult TelephonyService::close(LineHandle line)
{
    if (!d->lines.count(line))
        return ServiceError::InvalidLineHandle;
    d->closeLine(line);
    return 0;
}

LineResult TelephonyService::setStatusMessages(LineHandle line, std::uint32_t lineStates,
                                               std::uint32_t addressStates)
{
    auto it = d->lines.find(line);
    if (it == d->lines.end())
        return ServiceError::InvalidLineHandle;
    if ((lineStates & ~LineDevStateBit::All) || (addressStates & ~kAllAddressStates))
        return ServiceError::InvalidParameter;
    it->second.lineStates = lineStates;
    it->second.addressStates = addressStates;
    return 0;
}

LineResult TelephonyService::makeCall(LineHandle line, CallHandle *call, const QString &destAddress,
                                      std::uint32_t, const CallParams *params)
{
    auto it = d->lines.find(line);
    if (it == d->lines.end())
        return ServiceError::InvalidLineHandle;
    if (!call)
        return ServiceError::InvalidPointer;
    if (!isDialString(destAddress))
        return ServiceError::InvalidAddress;
    const CallParams p = params ? *params : CallParams{};
    ProviderLine caps;
    d->providerLine(it->second.device, &caps);
    if (!singleBit(p.bearerMode) || !(p.bearerMode & kKnownBearers & caps.bearerModes))
        return ServiceError::InvalidBearerMode;
    if (!singleBit(p.mediaMode) || !(p.mediaMode & caps.mediaModes))
        return ServiceError::InvalidMediaMode;
    const int provider = d->devices[it->second.device].provider;
    const int providerLine = d->devices[it->second.device].line;
    *call = 0;
    // A passthrough call without a number is the line itself handed to the port, as a
    // modem is handed to fax software; with a number it is a data call to that number.
    if (p.bearerMode == BearerMode::Passthrough && destAddress.isEmpty())
        return d->replyLater(line, [&]() -> LineResult {
            // Connected at once, with no far end: the line is the port's now.
            const CallHandle handle = d->nextCall++;
            CallInfo info;
            info.mediaMode = p.mediaMode;
            info.bearerMode = p.bearerMode;
            info.calledNumber = destAddress;
            info.origin = 1;
            Impl::Call held{line, provider, 0, info, {CallStateBit::Dialing, 0}};
            held.passthrough = true;
            d->calls.emplace(handle, held);
            d->passthrough.open(handle, provider, providerLine);
            d->post([d = d.get(), handle] {
                Impl::Call *c = d->findCall(handle);
                if (!c || c->status.callState != CallStateBit::Dialing)
                    return;
                c->status = {CallStateBit::Connected, 0};
                d->deliverToLine(c->line, LineMessageKind::CallState, handle, CallStateBit::Connected, 0, 0);
            });
            *call = handle;
            return 0;
        });
    return d->replyLater(line, [&]() -> LineResult {
        const std::int64_t id = d->providers[provider]->makeCall(providerLine, destAddress, p);
        if (id <= 0)
            return id < 0 ? static_cast<LineResult>(id) : ServiceError::OperationFailed;
        const CallHandle handle = d->nextCall++;
        CallInfo info;
        info.mediaMode = p.mediaMode;
        info.bearerMode = p.bearerMode;
        info.calledNumber = destAddress;
        info.origin = 1;
        // Dialing until the provider says otherwise: never idle, or the caller would
        // take a call in progress for a free line.
        d->calls.emplace(
            handle,
            Impl::Call{line, provider, static_cast<ProviderCallId>(id), info, {CallStateBit::Dialing, 0}});
        d->byProvider[{provider, static_cast<ProviderCallId>(id)}] = handle;
        *call = handle;
        return 0;
    });
}

LineResult TelephonyService::accept(CallHandle call)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (c->status.callState != CallStateBit::Offering)
        return ServiceError::InvalidCallState;
    const int provider = c->provider;
    const ProviderCallId id = c->id;
    return d->replyLater(c->line, [&] { return d->providers[provider]->accept(id); });
}

LineResult TelephonyService::answer(CallHandle call)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (c->status.callState != CallStateBit::Offering && c->status.callState != CallStateBit::Accepted)
        return ServiceError::InvalidCallState;
    const int provider = c->provider;
    const ProviderCallId id = c->id;
    return d->replyLater(c->line, [&] { return d->providers[provider]->answer(id); });
}

LineResult TelephonyService::drop(CallHandle call)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (c->status.callState == CallStateBit::Idle)
        return ServiceError::InvalidCallState;
    if (c->passthrough)
        return d->replyLater(c->line, [&]() -> LineResult {
            // The port's call on the line goes with it; the line is free again.
            d->passthrough.close(call);
            d->post([d = d.get(), call] {
                Impl::Call *now = d->findCall(call);
                if (!now || now->status.callState == CallStateBit::Idle)
                    return;
                now->status = {CallStateBit::Idle, 0};
                d->deliverToLine(now->line, LineMessageKind::CallState, call, CallStateBit::Idle, 0, 0);
            });
            return 0;
        });
    const int provider = c->provider;
    const ProviderCallId id = c->id;
    return d->replyLater(c->line, [&] { return d->providers[provider]->drop(id); });
}

LineResult TelephonyService::setCallParams(CallHandle call, std::uint32_t bearerMode, std::uint32_t minRate,
                                           std::uint32_t maxRate)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    ProviderLine caps;
    if (auto line = d->lines.find(c->line); line != d->lines.end())
        d->providerLine(line->second.device, &caps);
    if (!singleBit(bearerMode) || !(bearerMode & kKnownBearers & caps.bearerModes))
        return ServiceError::InvalidBearerMode;
    if (minRate > maxRate)
        return ServiceError::InvalidCallParams;
    const int provider = c->provider;
    const ProviderCallId id = c->id;
    const bool held = c->passthrough;
    return d->replyLater(c->line, [&]() -> LineResult {
        const LineResult result = held ? 0 : d->providers[provider]->setBearer(id, bearerMode);
        if (result >= 0)
            if (Impl::Call *now = d->findCall(call))
                now->info.bearerMode = bearerMode;
        return result;
    });
}

LineResult TelephonyService::deallocateCall(CallHandle call)
{
    if (!d->findCall(call))
        return ServiceError::InvalidCallHandle;
    // A call that never reached idle (its drop went unanswered) is dropped here rather
    // than left to hold the line.
    d->forgetCall(call);
    return 0;
}

LineResult TelephonyService::getCallInfo(CallHandle call, CallInfo *info)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (!info)
        return ServiceError::InvalidPointer;
    *info = c->info;
    return 0;
}

LineResult TelephonyService::getCallStatus(CallHandle call, CallStatus *status)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (!status)
        return ServiceError::InvalidPointer;
    *status = c->status;
    return 0;
}

LineResult TelephonyService::getId(CallHandle call, const QString &deviceClass, std::int32_t *id)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (!id)
        return ServiceError::InvalidPointer;
    static const QStringList classes = {QStringLiteral("wave/in"), QStringLiteral("wave/out"),
                                        QStringLiteral("comm/datamodem")};
    if (!classes.contains(deviceClass, Qt::CaseInsensitive))
        return ServiceError::InvalidDeviceClass;
    const bool data = deviceClass.compare(QStringLiteral("comm/datamodem"), Qt::CaseInsensitive) == 0;
    if (c->passthrough) {
        // No audio of its own: only the port may have it, as the line it holds.
        if (!data)
            return ServiceError::ResourceUnavail;
        if (!c->audioId) {
            std::shared_ptr<DataLine> line = d->passthrough.lineOf(call);
            if (!line)
                return ServiceError::ResourceUnavail;
            c->audioId = registerLineAudio(nullptr); // an id that no wave device can open
            registerDataLine(c->audioId, std::move(line));
        }
        *id = c->audioId;
        return 0;
    }
    // One id names the call's audio for the wave devices and for the data channel alike.
    if (!c->audioId) {
        std::shared_ptr<CallAudio> audio = d->providerOf(*c).audio(c->id);
        if (!audio)
            return ServiceError::ResourceUnavail;
        audio->wake.store(&AudioWakeHub::post, std::memory_order_release);
        c->audioId = registerLineAudio(std::move(audio));
    }
    if (data && !dataLine(c->audioId))
        registerDataLine(c->audioId, std::make_shared<DataLine>(lineAudio(c->audioId)));
    *id = c->audioId;
    return 0;
}

LineResult TelephonyService::monitorDigits(CallHandle call, std::uint32_t digitModes)
{
    Impl::Call *c = d->findCall(call);
    if (!c)
        return ServiceError::InvalidCallHandle;
    if (digitModes & ~(DigitMode::Pulse | DigitMode::Dtmf))
        return ServiceError::InvalidDigitMode;
    if (c->passthrough)
        return ServiceError::OperationUnavail;
    const LineResult result = d->providerOf(*c).monitorDigits(c->id, digitModes);
    if (result < 0)
        return result;
    c->digitModes = digitModes;
    return 0;
}

LineResult TelephonyService::translateAddress(LineAppHandle app, std::uint32_t device, std::uint32_t version,
                                              const QString &address, std::uint32_t, std::uint32_t,
                                              QString *dialable)
{
    if (!d->apps.count(app))
        return ServiceError::InvalidAppHandle;
    if (device >= d->devices.size())
        return ServiceError::BadDeviceId;
    if (version != kApiVersion)
        return ServiceError::IncompatibleApiVersion;
    if (!dialable)
        return ServiceError::InvalidPointer;
    const std::optional<QString> result = translateToDialable(address);
    if (!result)
        return ServiceError::InvalidAddress;
    *dialable = *result;
    return 0;
}

} // namespace tollvane::line
