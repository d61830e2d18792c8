#include "app/RecordingNames.h"

#include "line/voice/RecordingRecovery.h"
#include "platform/FileUtil.h"

namespace tollvane::app {

QString recordingFileName(QChar kind, const QString &number, const QDateTime &ended)
{
    return line::RecordingFileName(QLatin1String(files::kWaversFolder), kind, ended,
                                   files::safeFileNamePart(number));
}

} // namespace tollvane::app
