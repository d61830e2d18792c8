#pragma once

#include "line/service/WaveDevice.h"
#include "platform/ErrorReport.h"

#include <QMetaObject>
#include <QPointer>

// Posting a notice to the owner of a wave device: through the event loop of the
// owner's context object, never run inside the call that produced it.
namespace tollvane::line::detail {

inline void postNotice(const QPointer<QObject> &context, const WaveCallback &callback, WaveNotice notice)
{
    if (!context || !callback)
        return;
    QMetaObject::invokeMethod(
        context.data(), [callback, notice] { guarded([&] { callback(notice); }); }, Qt::QueuedConnection);
}

} // namespace tollvane::line::detail
