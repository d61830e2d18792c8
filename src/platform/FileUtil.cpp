#include "platform/FileUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <atomic>
#include <cstring>

#include <dirent.h>

namespace tollvane::files {

FileError::FileError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

// ---------------------------------------------------------------------------------------

QString canonicalPath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String("."))
            parts << part;
    if (parts.isEmpty())
        return {};
    const auto is = [](const QString &a, const char *b) {
        return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    if (is(parts[0], kWaversFolder)) {
        parts[0] = QLatin1String(kWaversFolder);
    } else if (is(parts[0], kFaxFolder)) {
        parts[0] = QLatin1String(kFaxFolder);
        if (parts.size() > 1 && is(parts[1], "SENDBOX"))
            parts[1] = QStringLiteral("SENDBOX");
        else if (parts.size() > 1 && is(parts[1], "SENTBOX"))
            parts[1] = QStringLiteral("SENTBOX");
    }
    return parts.join(QLatin1Char('/'));
}

// ---------------------------------------------------------------------------------------

QString safeFileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
        out += (control || u == u'/' || u == u'\\') ? QChar(u'_') : ch;
    }
    if (out == QLatin1String("."))
        out = QStringLiteral("_");
    else if (out == QLatin1String(".."))
        out = QStringLiteral("__");
    // Cut at a character boundary: whole code points (surrogate pairs stay together).
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < out.size()) {
        const qsizetype n =
            (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) ? 2 : 1;
        const qsizetype b = out.mid(i, n).toUtf8().size();
        if (bytes + b > kMaxNamePartBytes)
            break;
        bytes += b;
        i += n;
    }
    out.truncate(i);
    return out;
}

// ---------------------------------------------------------------------------------------

namespace {
bool sameChar(QChar a, QChar b)
{
    if (a == b)
        return true;
    // Names are mostly ASCII, whose letters fold among themselves: no table look-up.
    const char16_t x = a.unicode(), y = b.unicode();
    if (x < 0x80 && y < 0x80) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        return lower(x) == lower(y);
    }
    return a.toCaseFolded() == b.toCaseFolded();
}

// Iterative glob match with backtracking to the last '*': linear in practice, no recursion.
bool globMatch(const QString &name, const QString &mask)
{
    qsizetype n = 0, m = 0, star = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && sameChar(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            starName = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}
// False when the raw (UTF-8) entry name certainly does not match `mask`, judged from
// the mask's leading literal ASCII characters alone; true when it may. Two ASCII
// characters are the same letter exactly when their ASCII lower cases are, so a name
// is turned away here only where globMatch would turn it away too, without the cost
// of decoding it. A non-ASCII byte leaves the decision to globMatch.
bool mayMatchRaw(const char *raw, const QString &mask)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    for (qsizetype m = 0; m < mask.size(); ++m, ++raw) {
        const char16_t want = mask[m].unicode();
        const auto have = static_cast<unsigned char>(*raw);
        if (want == u'*' || want == u'?' || want >= 0x80 || have >= 0x80)
            return true;
        if (have == 0 || lower(have) != lower(static_cast<unsigned char>(want)))
            return false;
    }
    return true;
}
} // namespace

bool matchesMask(const QString &name, const QString &mask)
{
    if (mask == QLatin1String("*.*"))
        return true;
    return globMatch(name, mask);
}

QStringList listMatching(const QString &folder, const QString &mask, Entries entries)
{
    QStringList names;
    if (entries == Entries::FilesAndFolders) {
        // Every entry: read straight from the directory, as a folder of years of
        // recordings holds a hundred thousand names and nothing else about them is
        // needed (the iterator below would look each one up in full).
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return names;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // A folder of recordings holds both kinds, and each listing wants one:
            // half the names are turned away by their first letter, undecoded.
            if (!mayMatchRaw(entry->d_name, mask))
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (matchesMask(name, mask))
                names << name;
        }
        ::closedir(dir);
        return names;
    }
    // QDirIterator hands entries over in the order the file system keeps them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (matchesMask(name, mask))
            names << name;
    }
    return names;
}

// ---------------------------------------------------------------------------------------

QString createUniqueTempFile(const QString &folder, const QString &prefix, const QString &extension,
                             std::uint32_t maxNumber)
{
    if (maxNumber == 0)
        maxNumber = 1;
    const QDir dir(folder);
    if (!dir.exists())
        throw FileError(QStringLiteral("%1: no such folder for a temporary file").arg(folder));
    // Random picks first, then every number in turn, so a nearly full range still finds
    // the free one; NewOnly makes the creation itself the uniqueness check.
    const std::uint32_t tries = maxNumber < 64 ? maxNumber : 64;
    auto attempt = [&](std::uint32_t number) -> QString {
        const QString name = prefix + QString::number(number, 16).toUpper() +
                             (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!QFileInfo::exists(path)) // not taken, just impossible: no point trying others
            throw FileError(
                QStringLiteral("%1: cannot create a temporary file: %2").arg(path, file.errorString()));
        return {};
    };
    for (std::uint32_t i = 0; i < tries; ++i) {
        const QString p = attempt(1 + QRandomGenerator::global()->bounded(maxNumber));
        if (!p.isEmpty())
            return p;
    }
    for (std::uint32_t n = 1; n <= maxNumber && n != 0; ++n) {
        const QString p = attempt(n);
        if (!p.isEmpty())
            return p;
    }
    throw FileError(QStringLiteral("%1: cannot create a temporary file").arg(folder));
}

// ---------------------------------------------------------------------------------------

namespace {
std::atomic<qint64> g_freeSpaceOverride{-1};
}

void setFreeDiskSpaceForTesting(std::optional<qint64> bytes)
{
    g_freeSpaceOverride = bytes ? *bytes : -1;
}

qint64 freeDiskSpace(const QString &folder)
{
    const qint64 forced = g_freeSpaceOverride.load();
    if (forced >= 0)
        return forced;
    QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        throw FileError(QStringLiteral("%1: cannot find the free disk space").arg(folder));
    return storage.bytesAvailable();
}

} // namespace tollvane::files
