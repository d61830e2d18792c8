#include "records/CallLog.h"

#include "platform/DateTimeFormat.h"
#include "platform/Gbk.h"

#include <QFile>

namespace tollvane::records {
namespace {
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> instance;
    return instance;
}

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

[[noreturn]] void raise(const QFile &file)
{
    throw LogFileError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()).toStdString());
}
} // namespace

QString logTimestamp(const QDateTime &when)
{
    return datetime::shortDateLongTime(when);
}

void setLogClockForTesting(std::function<QDateTime()> c)
{
    clock() = std::move(c);
}

QByteArray formatLogLine(const QString &timestamp, const QString &name, const QString &number)
{
    QString line;
    line.reserve(timestamp.size() + name.size() + number.size() + 8);
    line += QLatin1Char('[') + timestamp + QStringLiteral("]-[") + name + QStringLiteral("]-[") + number +
            QLatin1Char(']');
    return gbk::encode(line) + QByteArrayLiteral("\r\n");
}

namespace {
// What must come before a new line so that it starts a line of its own: a crash or a
// full disk can leave the last line without its end (perhaps inside a character).
// Those bytes stay as they are; only the missing line end is added.
QByteArray lineEndMissingAtEnd(QFile &file)
{
    const qint64 size = file.size();
    if (size == 0)
        return {};
    char last = 0;
    if (!file.seek(size - 1) || file.read(&last, 1) != 1)
        raise(file);
    if (last == '\n')
        return {}; // CR LF, or a lone LF that readers also take for a line end
    return last == '\r' ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
}
} // namespace

void appendLogLine(const QString &fileName, const QString &name, const QString &number)
{
    QByteArray line = formatLogLine(logTimestamp(now()), name, number);
    QFile file(fileName);
    // Unbuffered + Append: the line reaches the file as one write() at its end.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        raise(file);
    line.prepend(lineEndMissingAtEnd(file));
    if (file.write(line) != line.size())
        raise(file);
}

QStringList readLogLines(const QString &fileName)
{
    QStringList lines;
    QFile file(fileName);
    if (!file.exists())
        return lines;
    if (!file.open(QIODevice::ReadOnly))
        raise(file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(file);
    // Lines end in CR LF; a lone CR or LF also ends one, and a final line end
    // opens no empty line.
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(gbk::decode(bytes.constData() + start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(gbk::decode(bytes.constData() + start, n - start));
    return lines;
}

void saveLogLines(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += gbk::encode(line) + QByteArrayLiteral("\r\n");
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raise(file);
    if (file.write(bytes) != bytes.size() || !file.flush())
        raise(file);
}

void WriteIncomingLog(const QString &name, const QString &number)
{
    appendLogLine(kIncomingLogFile, name, number);
}

} // namespace tollvane::records
