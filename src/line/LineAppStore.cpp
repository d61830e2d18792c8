#include "line/LineAppStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace tollvane::line {
namespace {

// The per-user store: $XDG_CONFIG_HOME/tollvane/registry.ini, one group per key.
class UserStoreKey : public LineAppStore {
public:
    QStringList valueNames() override
    {
        auto s = open();
        return s->childKeys();
    }
    void writeValue(const QString &name, const QString &value) override
    {
        auto s = open();
        s->setValue(name, value);
    }
    void deleteValue(const QString &name) override
    {
        auto s = open();
        s->remove(name);
    }

private:
    static std::unique_ptr<QSettings> open()
    {
        const QString dir =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tollvane");
        QDir().mkpath(dir);
        auto s = std::make_unique<QSettings>(dir + QStringLiteral("/registry.ini"), QSettings::IniFormat);
        QString group = kLineAppStoreKey;
        s->beginGroup(group.replace(QLatin1Char('\\'), QLatin1Char('/')));
        return s;
    }
};

std::shared_ptr<LineAppStore> &replacement()
{
    static std::shared_ptr<LineAppStore> instance;
    return instance;
}

} // namespace

LineAppStore &lineAppStore()
{
    static UserStoreKey userStore;
    if (replacement())
        return *replacement();
    return userStore;
}

std::shared_ptr<LineAppStore> installLineAppStore(std::shared_ptr<LineAppStore> store)
{
    return std::exchange(replacement(), std::move(store));
}

QString lineAppValueName(qint64 pid)
{
    return QStringLiteral("$") +
           QStringLiteral("%1").arg(static_cast<quint32>(pid), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace tollvane::line
