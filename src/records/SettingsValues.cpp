#include "records/SettingsValues.h"

namespace tollvane::records {

int settingToInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

bool settingToBoolean(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw ConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text).toStdString());
}

} // namespace tollvane::records
