#pragma once

#include <QString>
#include <QStringList>

// The per-user store standing in for the registry's per-user keys: an ini file at
// $XDG_CONFIG_HOME/tollvane/registry.ini (~/.config/tollvane when the variable is unset).
// A key is a path such as "SOFTWARE\Kestrova\QUOR\TAPI" (either separator, any case:
// key and value names compare case-insensitively, as the registry's do); each key is one
// section of the file, its values are string values. Writes are atomic (see ProfileFile);
// failures raise ProfileError.
namespace tollvane {

class UserStore {
public:
    // The store of the current user.
    UserStore();
    // A store in another file (tests, or a different profile).
    explicit UserStore(QString filePath);

    static QString defaultPath();
    const QString &filePath() const { return m_path; }

    QString readValue(const QString &keyPath, const QString &name, const QString &defaultValue) const;
    // Creates the key (and the store's folder) as needed.
    void writeValue(const QString &keyPath, const QString &name, const QString &value);
    void deleteValue(const QString &keyPath, const QString &name);
    // The key's value names in the order they were first written.
    QStringList valueNames(const QString &keyPath) const;
    bool keyExists(const QString &keyPath) const;
    void deleteKey(const QString &keyPath);

    // "SOFTWARE\\A\\B" and "software/a/b/" name the same key; this is the stored spelling.
    static QString normalizedKey(const QString &keyPath);

private:
    QString m_path;
};

} // namespace tollvane
