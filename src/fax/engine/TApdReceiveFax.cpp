#include "fax/engine/TApdReceiveFax.h"

#include "fax/engine/FaxComponentEngine.h"

#include <QDir>
#include <QFileInfo>

namespace tollvane::fax {

TApdReceiveFax::TApdReceiveFax(line::TComponentOwner *owner) : TApdAbstractFax(owner)
{
    m_engine = std::make_unique<Engine>(this, Engine::Role::Receive);
    InsertIntoOwner();
}

TApdReceiveFax::~TApdReceiveFax()
{
    RemoveFromOwner();
}

void TApdReceiveFax::StartReceive()
{
    m_engine->startReceive([this] { return NextFaxFileName(); }, OneFax, [this] {
        bool accept = true;
        if (OnFaxAccept)
            OnFaxAccept(this, accept);
        return accept;
    });
}

QString TApdReceiveFax::NextFaxFileName() const
{
    const QString folder = DestinationDir.isEmpty() ? QStringLiteral(".") : DestinationDir;
    if (FaxNameMode == fnMonthDay)
        return MonthDayFileName(folder, FaxFileExt, QDate::currentDate());
    // fnCount and fnNone: a running number, the lowest free one.
    const QDir dir(folder);
    for (int n = 1; n <= 9999; ++n) {
        const QString name = QStringLiteral("FAX%1.%2").arg(n, 4, 10, QLatin1Char('0')).arg(FaxFileExt);
        if (!QFileInfo::exists(dir.filePath(name)))
            return dir.filePath(name);
    }
    return dir.filePath(QStringLiteral("NONAME.APF"));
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
