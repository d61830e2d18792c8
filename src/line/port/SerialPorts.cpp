#include "line/port/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

namespace tollvane::line {

QStringList serialPortDevices(const QString &devRoot)
{
    static const QStringList kinds = {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"),
                                      QStringLiteral("ttyACM")};
    static const QRegularExpression pattern(QStringLiteral("^(ttyS|ttyUSB|ttyACM)([0-9]+)$"));
    struct Entry {
        int kind;
        qulonglong number;
        QString name;
    };
    std::vector<Entry> entries;
    const QDir dir(devRoot);
    for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            entries.push_back(
                {static_cast<int>(kinds.indexOf(m.captured(1))), m.captured(2).toULongLong(), name});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.kind, a.number, a.name) < std::tie(b.kind, b.number, b.name);
    });
    QStringList result;
    for (const Entry &e : entries) {
        if (result.size() >= kMaxSerialPorts)
            break;
        result << dir.filePath(e.name);
    }
    return result;
}

bool canOpenSerialPort(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace tollvane::line
