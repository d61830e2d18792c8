#include "line/LineAppStore.h"

#include "platform/UserStore.h"

#include <utility>

namespace tollvane::line {
namespace {

// The user's own store.
class UserStoreKey : public LineAppStore {
public:
    QStringList valueNames() override { return UserStore().valueNames(kLineAppStoreKey); }
    void writeValue(const QString &name, const QString &value) override
    {
        UserStore().writeValue(kLineAppStoreKey, name, value);
    }
    void deleteValue(const QString &name) override { UserStore().deleteValue(kLineAppStoreKey, name); }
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
