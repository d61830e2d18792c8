#include "line/voice/RecordingRecovery.h"

#include "line/voice/WaveRecordingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <signal.h>
#include <sys/types.h>

namespace tollvane::line {

namespace {

// The process that made `name` ("~rec-<pid>-<n>.part.wav") is still running: the file
// is a recording in progress, not a left-over.
bool writerAlive(const QString &name)
{
    const QString prefix = QLatin1String(WaveRecordingFile::kUnfinishedPrefix);
    bool ok = false;
    const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false; // our own pid: an earlier process that had it; ours are isActive()
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ourLayout(const char *h)
{
    return std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
           std::memcmp(h + 12, "fmt ", 4) == 0 &&
           qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(h + 16)) ==
               WaveRecordingFile::kFmtSize &&
           std::memcmp(h + 38, "data", 4) == 0;
}

} // namespace

QString RecordingTimeStamp(const QDateTime &ended)
{
    const QDate d = ended.date();
    const QTime t = ended.time();
    const QChar colon(0xFF1A);
    return QString::asprintf("%.2d-%.2d-%.2d %.2d", d.year(), d.month(), d.day(), t.hour()) + colon +
           QString::asprintf("%.2d", t.minute()) + colon + QString::asprintf("%.2d", t.second());
}

QString RecordingFileName(const QString &folder, QChar kind, const QDateTime &ended, const QString &number)
{
    return folder + QLatin1Char('/') + kind + RecordingTimeStamp(ended) + QLatin1Char('D') + number +
           QStringLiteral(".wav");
}

QString RecoverRecording(const QString &partPath)
{
    QFile file(partPath);
    if (!file.open(QIODevice::ReadWrite))
        return {};
    char header[WaveRecordingFile::kHeaderSize];
    if (file.read(header, sizeof header) != sizeof header) {
        file.close();
        file.remove(); // died before the header was written: nothing recorded
        return {};
    }
    if (!ourLayout(header))
        return {};
    // The time it was last written, read before the mending below rewrites it.
    QDateTime ended = QFileInfo(file).lastModified();
    const int align =
        std::max<int>(1, qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(header + 32)));
    qint64 data = file.size() - WaveRecordingFile::kHeaderSize;
    data -= data % align; // a half-written sample frame is not kept
    if (data <= 0) {
        file.close();
        file.remove();
        return {};
    }
    const bool mended =
        file.resize(WaveRecordingFile::kHeaderSize + data) && WaveRecordingFile::fixSizes(file, data);
    file.close();
    if (!mended)
        return {};

    const QFileInfo part(partPath);
    const QString folder = part.path();
    const RecordingLabel label = WaveRecordingFile::labelOf(part.fileName());
    // Never over an existing recording: the next free second.
    QString target = RecordingFileName(folder, label.kind, ended, label.number);
    for (int i = 0; QFileInfo::exists(target) && i < 86400; ++i) {
        ended = ended.addSecs(1);
        target = RecordingFileName(folder, label.kind, ended, label.number);
    }
    if (!QFile::rename(partPath, target))
        return {};
    return target;
}

QStringList RecoverUnfinishedRecordings(const QString &folder)
{
    QStringList made;
    QDir dir(folder);
    // Matched by hand: a name filter would compile a regular expression, at every start,
    // for a folder that is nearly always free of leftovers.
    const QLatin1String prefix(WaveRecordingFile::kUnfinishedPrefix);
    const QLatin1String suffix(WaveRecordingFile::kUnfinishedSuffix);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const QString path = dir.filePath(name);
        if (WaveRecordingFile::isActive(path) || writerAlive(name))
            continue;
        const QString message = RecoverRecording(path);
        if (!message.isEmpty())
            made << message;
    }
    made.sort();
    return made;
}

} // namespace tollvane::line
