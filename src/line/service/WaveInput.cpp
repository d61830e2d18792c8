#include "line/service/LineAudioRegistry.h"
#include "line/service/WaveBackends.h"
#include "line/service/WaveDevice.h"
#include "line/service/WaveNotices.h"

#include <QPointer>

#include <deque>

namespace tollvane::line {

using namespace detail;

struct WaveInput::Impl {
    int id = 0;
    WaveFormat format;
    QPointer<QObject> context;
    WaveCallback callback;
    std::unique_ptr<InputBackend> backend;
    std::deque<WaveBuffer *> queue;
    bool started = false;

    void returnFront()
    {
        WaveBuffer *buffer = queue.front();
        queue.pop_front();
        buffer->queued = false;
        buffer->done = true;
        postNotice(context, callback, {WaveNoticeKind::Done, buffer, buffer->bytesRecorded});
    }

    static qsizetype room(const WaveBuffer *buffer)
    {
        return (buffer->data.size() - buffer->bytesRecorded) / 2;
    }

    // Fills the queued buffers from what the backend has; a full buffer comes back.
    void pull()
    {
        while (started && !queue.empty()) {
            WaveBuffer *buffer = queue.front();
            const qsizetype want = room(buffer);
            if (want > 0) {
                auto *dst = reinterpret_cast<std::int16_t *>(buffer->data.data() + buffer->bytesRecorded);
                const std::size_t got = backend->read(dst, static_cast<std::size_t>(want));
                buffer->bytesRecorded += static_cast<qsizetype>(got * 2);
                if (static_cast<qsizetype>(got) < want) {
                    if (!backend->ended())
                        break;
                    // The call is gone: what there is comes back now, the rest empty.
                }
            }
            returnFront();
        }
        backend->want(started && !queue.empty() ? static_cast<std::size_t>(room(queue.front())) : 0);
    }
};

namespace {

WaveResult checkInput(int deviceId, const WaveFormat &format)
{
    if (deviceId != kWaveMapper && deviceId != kNullWaveDevice && deviceId <= 0)
        return WaveResult::BadDeviceId;
    if (!format.isPlayablePcm() || format.bitsPerSample != 16)
        return WaveResult::BadFormat;
    // A call records only in the line's own format.
    if (deviceId > 0 && !(format == WaveFormat::line()))
        return WaveResult::BadFormat;
    return WaveResult::Ok;
}

} // namespace

WaveResult WaveInput::query(int deviceId, const WaveFormat &format)
{
    if (WaveResult r = checkInput(deviceId, format); r != WaveResult::Ok)
        return r;
    if (deviceId == kWaveMapper)
        return querySoundCardInput(format);
    if (deviceId > 0 && !lineAudio(deviceId))
        return WaveResult::BadDeviceId;
    return WaveResult::Ok;
}

WaveResult WaveInput::open(int deviceId, const WaveFormat &format, QObject *context, WaveCallback callback,
                           std::unique_ptr<WaveInput> *device)
{
    if (!context || !device)
        return WaveResult::InvalidParameter;
    if (WaveResult r = checkInput(deviceId, format); r != WaveResult::Ok)
        return r;
    auto impl = std::make_unique<Impl>();
    impl->id = deviceId;
    impl->format = format;
    impl->context = context;
    impl->callback = std::move(callback);
    if (deviceId == kWaveMapper) {
        if (WaveResult r = makeSoundCardInput(format, &impl->backend); r != WaveResult::Ok)
            return r;
    } else if (deviceId == kNullWaveDevice) {
        impl->backend = makeNullInput(format);
    } else {
        bool inUse = false;
        impl->backend = makeLineInput(deviceId, &inUse);
        if (!impl->backend)
            return inUse ? WaveResult::Allocated : WaveResult::BadDeviceId;
    }
    Impl *raw = impl.get();
    impl->backend->readable = [raw] { raw->pull(); };
    postNotice(impl->context, impl->callback, {WaveNoticeKind::Opened});
    device->reset(new WaveInput(std::move(impl)));
    return WaveResult::Ok;
}

WaveInput::WaveInput(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

WaveInput::~WaveInput() = default;

WaveResult WaveInput::prepare(WaveBuffer *buffer) { return detail::prepareBuffer(d->backend != nullptr, buffer); }

WaveResult WaveInput::unprepare(WaveBuffer *buffer) { return detail::unprepareBuffer(d->backend != nullptr, buffer); }

WaveResult WaveInput::addBuffer(WaveBuffer *buffer)
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    if (!buffer || buffer->queued || buffer->data.size() < 2)
        return WaveResult::InvalidParameter;
    if (!buffer->prepared)
        return WaveResult::Unprepared;
    buffer->queued = true;
    buffer->done = false;
    buffer->bytesRecorded = 0;
    d->queue.push_back(buffer);
    // Audio may be waiting already (it stays queued while no buffer is).
    d->pull();
    return WaveResult::Ok;
}

WaveResult WaveInput::start()
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    if (!d->started) {
        d->started = true;
        d->backend->start();
        d->pull();
    }
    return WaveResult::Ok;
}

WaveResult WaveInput::stop()
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    if (d->started) {
        d->pull(); // what has arrived belongs to the recording
        d->started = false;
        d->backend->stop();
        d->backend->want(0);
        if (!d->queue.empty())
            d->returnFront();
    }
    return WaveResult::Ok;
}

WaveResult WaveInput::reset()
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    stop();
    while (!d->queue.empty())
        d->returnFront();
    return WaveResult::Ok;
}

WaveResult WaveInput::close()
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    if (!d->queue.empty())
        return WaveResult::StillPlaying;
    d->backend.reset();
    d->started = false;
    postNotice(d->context, d->callback, {WaveNoticeKind::Closed});
    return WaveResult::Ok;
}

int WaveInput::deviceId() const
{
    return d->id;
}

} // namespace tollvane::line
