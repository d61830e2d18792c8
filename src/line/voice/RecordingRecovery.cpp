#include "line/voice/RecordingRecovery.h"

#include "line/voice/WaveRecordingFile.h"
#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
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

namespace {

// The unfinished names in `folder`, in the order the file system keeps them. Read
// straight from the directory: a folder of years of recordings holds a hundred
// thousand names, and nothing else about them is needed.
QStringList listUnfinished(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QByteArray prefix(WaveRecordingFile::kUnfinishedPrefix);
    const QByteArray suffix(WaveRecordingFile::kUnfinishedSuffix);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith(prefix) && name.endsWith(suffix))
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

QStringList recoverListed(const QString &folder, const QStringList &names)
{
    QStringList made;
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // Listed a moment ago: it may have been finished and renamed since.
        if (!QFileInfo(path).isFile() || WaveRecordingFile::isActive(path) || writerAlive(name))
            continue;
        const QString message = RecoverRecording(path);
        if (!message.isEmpty())
            made << message;
    }
    made.sort();
    return made;
}

// Lists the folder on a thread of its own and mends what it found on the thread that
// made it, from that thread's event loop. Owned by the context: going first, it waits
// for the listing to end and drops the rest.
class LeftoverScan : public QObject {
public:
    LeftoverScan(QObject *context, const QString &folder) : QObject(context), m_folder(folder)
    {
        m_thread = QThread::create([this] { m_found = listUnfinished(m_folder); });
        connect(m_thread, &QThread::finished, this, [this] {
            guarded([this] { recoverListed(m_folder, m_found); });
            deleteLater();
        });
        m_thread->start();
    }
    ~LeftoverScan() override
    {
        m_thread->wait();
        delete m_thread;
    }

private:
    QString m_folder;
    QStringList m_found; // written by the listing thread until it ends
    QThread *m_thread = nullptr;
};

} // namespace

QStringList RecoverUnfinishedRecordings(const QString &folder)
{
    return recoverListed(folder, listUnfinished(folder));
}

void RecoverUnfinishedRecordingsLater(QObject *context, const QString &folder)
{
    new LeftoverScan(context, folder);
}

} // namespace tollvane::line
