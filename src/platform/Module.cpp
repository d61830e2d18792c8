#include "platform/Module.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#ifndef TOLLVANE_BUILD_MODULE_DIR
#define TOLLVANE_BUILD_MODULE_DIR ""
#endif

namespace tollvane::module {
namespace {

QString programFolder()
{
    // From the kernel rather than QCoreApplication: providers load modules on their own
    // threads and tools may have no application object.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

std::mutex &lock()
{
    static std::mutex m;
    return m;
}

std::map<std::string, const void *> &loaded()
{
    static std::map<std::string, const void *> m;
    return m;
}

const void *open(const char *name)
{
    const QString file = QStringLiteral("libtollvane-%1.so").arg(QString::fromLatin1(name));
    const QString symbol = QStringLiteral("tollvane_module_%1").arg(QString::fromLatin1(name));
    QString why;
    for (const QString &folder : folders()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        // Local binding: the module's own copies of shared code must not be mixed up
        // with the program's. Never unloaded, so nothing it handed out can dangle.
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            why = QString::fromLocal8Bit(dlerror());
            continue;
        }
        using Entry = const void *(*)();
        auto get = reinterpret_cast<Entry>(dlsym(handle, symbol.toLatin1().constData()));
        if (!get) {
            why = QStringLiteral("%1 has no %2").arg(path, symbol);
            continue;
        }
        return get();
    }
    if (why.isEmpty())
        why = QStringLiteral("%1 not found in %2").arg(file, folders().join(QStringLiteral(", ")));
    throw ModuleError(QStringLiteral("Cannot load the %1 module: %2").arg(QString::fromLatin1(name), why));
}

} // namespace

ModuleError::ModuleError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

void wrongVersion(const char *name, int found, int expected)
{
    throw ModuleError(
        QStringLiteral("The %1 module is from another build of the program (version %2, not %3)")
            .arg(QString::fromLatin1(name))
            .arg(found)
            .arg(expected));
}

QStringList folders()
{
    QStringList list{QDir::cleanPath(programFolder() + QStringLiteral("/../lib/tollvane"))};
    const QString build = QString::fromUtf8(TOLLVANE_BUILD_MODULE_DIR);
    if (!build.isEmpty() && !list.contains(build))
        list << build;
    return list;
}

const void *entry(const char *name)
{
    std::lock_guard<std::mutex> guard(lock());
    auto it = loaded().find(name);
    if (it != loaded().end())
        return it->second;
    const void *e = open(name);
    loaded().emplace(name, e);
    return e;
}

} // namespace tollvane::module
