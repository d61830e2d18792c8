#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The per-user record of the line application handles of running line devices: one
// value per process, named "$" + the process id in 8 upper-case hex digits, holding the
// handle as decimal text, under the key "SOFTWARE\Kestrova\QUOR\TAPI".
namespace tollvane::line {

// Do not rename: the key is stored in the user's store.
inline const QString kLineAppStoreKey = QStringLiteral("SOFTWARE\\Kestrova\\QUOR\\TAPI");

class LineAppStore {
public:
    virtual ~LineAppStore() = default;
    virtual QStringList valueNames() = 0;
    virtual void writeValue(const QString &name, const QString &value) = 0;
    virtual void deleteValue(const QString &name) = 0;
};

// The store the line devices use: the per-user store unless replaced (tests).
LineAppStore &lineAppStore();
// Replaces it (null restores the per-user store); returns the previous replacement.
std::shared_ptr<LineAppStore> installLineAppStore(std::shared_ptr<LineAppStore> store);

// "$" + the process id in 8 upper-case hex digits.
QString lineAppValueName(qint64 pid);

} // namespace tollvane::line
