#include "platform/UserStore.h"

#include "platform/ProfileFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace tollvane {

UserStore::UserStore() : m_path(defaultPath()) {}

UserStore::UserStore(QString filePath) : m_path(std::move(filePath)) {}

QString UserStore::defaultPath()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME when set (and absolute), else ~/.config.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tollvane/registry.ini");
}

QString UserStore::normalizedKey(const QString &keyPath)
{
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString UserStore::readValue(const QString &keyPath, const QString &name, const QString &defaultValue) const
{
    return ProfileFile(m_path).readString(normalizedKey(keyPath), name, defaultValue);
}

namespace {
// The registry writes its keys out lazily; so does the store standing in for it. What it
// holds (the line application's per-process record) is rewritten at every start.
ProfileFile store(const QString &path)
{
    return ProfileFile(path, Durability::Buffered);
}
} // namespace

void UserStore::writeValue(const QString &keyPath, const QString &name, const QString &value)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw ProfileError(ProfileError::Kind::Write,
                           QStringLiteral("%1: cannot create the folder").arg(folder));
    store(m_path).writeString(normalizedKey(keyPath), name, value);
}

void UserStore::deleteValue(const QString &keyPath, const QString &name)
{
    store(m_path).removeKey(normalizedKey(keyPath), name);
}

QStringList UserStore::valueNames(const QString &keyPath) const
{
    return ProfileFile(m_path).keys(normalizedKey(keyPath));
}

bool UserStore::keyExists(const QString &keyPath) const
{
    return ProfileFile(m_path).hasSection(normalizedKey(keyPath));
}

void UserStore::deleteKey(const QString &keyPath)
{
    store(m_path).eraseSection(normalizedKey(keyPath));
}

} // namespace tollvane
