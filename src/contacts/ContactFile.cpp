#include "contacts/ContactFile.h"

#include "platform/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

namespace tollvane::contacts {

namespace {
// 2048 records a block: large reads, still well under a megabyte of memory.
constexpr qint64 kBlockRecords = 2048;
constexpr qint64 kBlockBytes = kBlockRecords * kRecordSize;

QString describe(const QString &path, const QFileDevice &file)
{
    return path + QStringLiteral(": ") + file.errorString();
}

// Copies `from` to `to` through a temporary file, so a failed copy leaves the
// previous copy whole.
void copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ContactFileError(describe(from, in));
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw ContactFileError(describe(to, out));
    auto buffer = std::make_unique<char[]>(kBlockBytes);
    for (;;) {
        const qint64 got = in.read(buffer.get(), kBlockBytes);
        if (got < 0)
            throw ContactFileError(describe(from, in));
        if (got == 0)
            break;
        if (out.write(buffer.get(), got) != got)
            throw ContactFileError(describe(to, out));
    }
    if (!out.commit())
        throw ContactFileError(describe(to, out));
}
} // namespace

ContactFileError::ContactFileError(const QString &message)
    : std::runtime_error(message.toLocal8Bit().toStdString()), m_message(message)
{
}

bool contactFileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool forEachContactBlock(const BlockVisitor &visit, const QString &path)
{
    if (!contactFileExists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ContactFileError(describe(path, file));
    // An array of bytes holds ContactRecords implicitly (the record is a plain
    // aggregate of bytes with alignment 1), so records are visited in place.
    // A small file gets a buffer of its own size (at least one record, so a record
    // cut by a read always fits); uninitialised, as every byte used is read first.
    const qint64 wholeFile = (file.size() + kRecordSize - 1) / kRecordSize * kRecordSize;
    const qint64 capacity = std::clamp<qint64>(wholeFile, kRecordSize, kBlockBytes);
    std::unique_ptr<std::byte[]> storage(new std::byte[static_cast<std::size_t>(capacity)]);
    char *const buffer = reinterpret_cast<char *>(storage.get());
    qint64 held = 0; // bytes of a record cut by the end of the previous read
    for (;;) {
        const qint64 got = file.read(buffer + held, capacity - held);
        if (got < 0)
            throw ContactFileError(describe(path, file));
        if (got == 0)
            break; // what is held is a partial trailing record: never read
        held += got;
        const qint64 whole = held / kRecordSize;
        const auto *records = std::launder(reinterpret_cast<const ContactRecord *>(buffer));
        if (whole > 0 && !visit(records, static_cast<std::size_t>(whole)))
            return true;
        const qint64 rest = held - whole * kRecordSize;
        if (rest > 0)
            std::memmove(buffer, buffer + whole * kRecordSize, static_cast<std::size_t>(rest));
        held = rest;
    }
    return true;
}

bool forEachContact(const RecordVisitor &visit, const QString &path)
{
    return forEachContactBlock(
        [&](const ContactRecord *records, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                if (!visit(records[i]))
                    return false;
            return true;
        },
        path);
}

std::vector<ContactRecord> readGroupContacts(const QString &group, const QString &path)
{
    const QByteArray wanted = gbk::encode(group);
    std::vector<ContactRecord> rows;
    forEachContact(
        [&](const ContactRecord &r) {
            if (r.group.equals(wanted))
                rows.push_back(r);
            return true;
        },
        path);
    return rows;
}

void saveGroupContacts(const QString &group, const std::vector<ContactRecord> &rows, const QString &path,
                       const QString &backupPath)
{
    const bool hadFile = contactFileExists(path);
    if (hadFile)
        copyFile(path, backupPath);

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw ContactFileError(describe(path, out));
    const QByteArray groupBytes = gbk::encode(group);
    for (ContactRecord row : rows) {
        row.setBytes(ContactField::Group, groupBytes);
        if (out.write(reinterpret_cast<const char *>(&row), kRecordSize) != kRecordSize)
            throw ContactFileError(describe(path, out));
    }
    if (hadFile) {
        forEachContact(
            [&](const ContactRecord &r) {
                if (!r.group.equals(groupBytes) &&
                    out.write(reinterpret_cast<const char *>(&r), kRecordSize) != kRecordSize)
                    throw ContactFileError(describe(path, out));
                return true;
            },
            backupPath);
    }
    // Everything must be on the disk before the rename replaces the old contents.
    if (!out.flush())
        throw ContactFileError(describe(path, out));
    if (::fsync(out.handle()) != 0)
        throw ContactFileError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (!out.commit())
        throw ContactFileError(describe(path, out));
}

} // namespace tollvane::contacts
