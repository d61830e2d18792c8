#include "fax/engine/TApdReceiveFax.h"

#include "line/port/TApdComPort.h"
#include "platform/ApdException.h"

#include <QDir>
#include <QFileInfo>

namespace tollvane::fax {

TApdReceiveFax::TApdReceiveFax(line::TComponentOwner *owner) : line::TApdComponent(owner)
{
    InsertIntoOwner();
}

TApdReceiveFax::~TApdReceiveFax()
{
    RemoveFromOwner();
}

void TApdReceiveFax::Notification(line::TApdComponent *component, TOperation operation)
{
    if (operation == TOperation::opRemove && component == ComPort)
        ComPort = nullptr;
}

void TApdReceiveFax::StartReceive()
{
    // No engine drives the port's data channel in this build, so even an open port
    // cannot carry a fax: refuse the same way as for a closed one rather than pretend
    // that a reception runs.
    constexpr bool engineAvailable = false;
    if (!ComPort || !ComPort->Open() || !engineAvailable)
        throw EAPDException(ecPortNotOpen, QStringLiteral("Port not open"));
    m_inProgress = true;
}

void TApdReceiveFax::CancelFax()
{
    m_inProgress = false;
}

QString TApdReceiveFax::MonthDayFileName(const QString &folder, const QString &extension, const QDate &day)
{
    const QDir dir(folder);
    const QString stem = QStringLiteral("%1%2")
                             .arg(day.month(), 2, 10, QLatin1Char('0'))
                             .arg(day.day(), 2, 10, QLatin1Char('0'));
    for (int n = 1; n <= 9999; ++n) {
        const QString name =
            QStringLiteral("%1%2.%3").arg(stem).arg(n, 4, 10, QLatin1Char('0')).arg(extension);
        if (!QFileInfo::exists(dir.filePath(name)))
            return dir.filePath(name);
    }
    return dir.filePath(QStringLiteral("NONAME.APF"));
}

} // namespace tollvane::fax
