#include "line/service/LineAudioRegistry.h"
#include "line/service/WaveBackends.h"
#include "line/service/WaveDevice.h"
#include "line/service/WaveNotices.h"

#include <QPointer>

#include <deque>

namespace tollvane::line {

using namespace detail;

QString waveErrorText(WaveResult result)
{
    switch (result) {
    case WaveResult::Ok:
        return QStringLiteral("The operation completed successfully");
    case WaveResult::BadDeviceId:
        return QStringLiteral("The wave device id is out of range");
    case WaveResult::NoOutputDevice:
        return QStringLiteral("No sound output device");
    case WaveResult::NoInputDevice:
        return QStringLiteral("No sound input device");
    case WaveResult::Allocated:
        return QStringLiteral("The wave device is already in use");
    case WaveResult::BadFormat:
        return QStringLiteral("The wave format is not supported by the device");
    case WaveResult::StillPlaying:
        return QStringLiteral("Buffers are still queued on the wave device");
    case WaveResult::Unprepared:
        return QStringLiteral("The wave buffer has not been prepared");
    case WaveResult::InvalidHandle:
        return QStringLiteral("The wave device is not open");
    case WaveResult::InvalidParameter:
        return QStringLiteral("An invalid parameter was passed to the wave device");
    case WaveResult::DeviceError:
        return QStringLiteral("The wave device reported an error");
    }
    return QStringLiteral("Unknown wave device error");
}

struct WaveOutput::Impl {
    int id = 0;
    WaveFormat format;
    QPointer<QObject> context;
    WaveCallback callback;
    std::unique_ptr<OutputBackend> backend;
    std::unique_ptr<PcmConverter> converter;
    std::deque<WaveBuffer *> queue;

    void finishFront(bool played)
    {
        if (queue.empty())
            return;
        WaveBuffer *buffer = queue.front();
        queue.pop_front();
        buffer->queued = false;
        buffer->done = true;
        postNotice(context, callback, {WaveNoticeKind::Done, buffer, played ? buffer->data.size() : 0});
    }
};

namespace {

WaveResult checkId(int deviceId)
{
    return deviceId == kWaveMapper || deviceId == kNullWaveDevice || deviceId > 0 ? WaveResult::Ok
                                                                                  : WaveResult::BadDeviceId;
}

} // namespace

WaveResult WaveOutput::query(int deviceId, const WaveFormat &format)
{
    if (WaveResult r = checkId(deviceId); r != WaveResult::Ok)
        return r;
    if (!format.isPlayablePcm())
        return WaveResult::BadFormat;
    if (deviceId == kWaveMapper)
        return querySoundCardOutput(format);
    if (deviceId > 0 && !lineAudio(deviceId))
        return WaveResult::BadDeviceId;
    return WaveResult::Ok;
}

WaveResult WaveOutput::open(int deviceId, const WaveFormat &format, QObject *context, WaveCallback callback,
                            std::unique_ptr<WaveOutput> *device)
{
    if (!context || !device)
        return WaveResult::InvalidParameter;
    if (WaveResult r = checkId(deviceId); r != WaveResult::Ok)
        return r;
    if (!format.isPlayablePcm())
        return WaveResult::BadFormat;
    auto impl = std::make_unique<Impl>();
    impl->id = deviceId;
    impl->format = format;
    impl->context = context;
    impl->callback = std::move(callback);
    if (deviceId == kWaveMapper) {
        if (WaveResult r = makeSoundCardOutput(format, &impl->backend); r != WaveResult::Ok)
            return r;
    } else if (deviceId == kNullWaveDevice) {
        impl->backend = makeNullOutput(format);
    } else {
        bool inUse = false;
        impl->backend = makeLineOutput(deviceId, &inUse);
        if (!impl->backend)
            return inUse ? WaveResult::Allocated : WaveResult::BadDeviceId;
    }
    const WaveFormat to = impl->backend->format();
    impl->converter = std::make_unique<PcmConverter>(format, to.samplesPerSec, to.channels);
    Impl *raw = impl.get();
    impl->backend->blockFinished = [raw](bool played) { raw->finishFront(played); };
    postNotice(impl->context, impl->callback, {WaveNoticeKind::Opened});
    device->reset(new WaveOutput(std::move(impl)));
    return WaveResult::Ok;
}

WaveOutput::WaveOutput(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

WaveOutput::~WaveOutput()
{
    if (d && d->backend)
        d->backend->blockFinished = nullptr;
}

WaveResult WaveOutput::prepare(WaveBuffer *buffer) { return detail::prepareBuffer(d->backend != nullptr, buffer); }

WaveResult WaveOutput::unprepare(WaveBuffer *buffer) { return detail::unprepareBuffer(d->backend != nullptr, buffer); }

WaveResult WaveOutput::write(WaveBuffer *buffer)
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    if (!buffer || buffer->queued)
        return WaveResult::InvalidParameter;
    if (!buffer->prepared)
        return WaveResult::Unprepared;
    buffer->queued = true;
    buffer->done = false;
    d->queue.push_back(buffer);
    d->backend->queue(d->converter->convert(buffer->data));
    return WaveResult::Ok;
}

WaveResult WaveOutput::reset()
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    d->backend->reset();
    while (!d->queue.empty())
        d->finishFront(false);
    return WaveResult::Ok;
}

WaveResult WaveOutput::close()
{
    if (!d->backend)
        return WaveResult::InvalidHandle;
    if (!d->queue.empty())
        return WaveResult::StillPlaying;
    d->backend.reset();
    postNotice(d->context, d->callback, {WaveNoticeKind::Closed});
    return WaveResult::Ok;
}

int WaveOutput::deviceId() const
{
    return d->id;
}

WaveFormat WaveOutput::deviceFormat() const
{
    return d->backend ? d->backend->format() : WaveFormat{};
}

} // namespace tollvane::line
