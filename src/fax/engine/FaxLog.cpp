#include "fax/engine/FaxLog.h"

#include "platform/Gbk.h"

#include <QFile>

namespace tollvane::fax {

namespace {

QString resolution(const FaxLogRecord &r)
{
    if (r.finePages > 0 && r.standardPages > 0)
        return QStringLiteral("mixed");
    if (r.finePages > 0)
        return QStringLiteral("fine");
    if (r.standardPages > 0)
        return QStringLiteral("standard");
    return QStringLiteral("-");
}

// The far end chooses its identifier: keep it on one line and inside its field.
QString plain(const QString &text)
{
    QString out;
    for (QChar c : text)
        out.append(c.isPrint() && c != u'|' ? c : u' ');
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("-") : out;
}

} // namespace

QString formatFaxLogLine(const FaxLogRecord &r)
{
    const QString direction =
        r.direction == FaxDirection::Send ? QStringLiteral("send") : QStringLiteral("receive");
    return QStringLiteral(
               "%1 | %2 | remote %3 | pages %4 | %5 bit/s | ECM %6 | %7 | bad rows %8 | %9 s | %10")
        .arg(r.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), direction, plain(r.remoteId))
        .arg(r.pages)
        .arg(r.bitRate)
        .arg(r.ecm ? QStringLiteral("on") : QStringLiteral("off"), resolution(r))
        .arg(r.badRows)
        .arg(QString::number(r.seconds, 'f', 1), plain(r.endReason));
}

bool appendFaxLog(const QString &path, const FaxLogRecord &record)
{
    const QByteArray line = gbk::encode(formatFaxLogLine(record) + QStringLiteral("\r\n"));
    QFile file(path);
    // Unbuffered + Append: the line reaches the file as one write().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    return file.write(line) == line.size();
}

} // namespace tollvane::fax
