#include "platform/Riff.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tollvane {

FourCC FourCC::fromBytes(const char *bytes)
{
    FourCC f;
    std::memcpy(f.c.data(), bytes, 4);
    return f;
}

QString FourCC::toString() const
{
    QString s;
    for (char ch : c) {
        const auto u = static_cast<unsigned char>(ch);
        s += (u >= 0x20 && u < 0x7F) ? QChar(u) : QChar(u'?');
    }
    return s;
}

RiffError::RiffError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{
}

namespace {
constexpr qint64 kHeaderSize = 8;
constexpr qint64 kMaxChunkSize = 0xFFFFFFFFLL;

qint64 padded(qint64 size)
{
    return size + (size & 1);
}
} // namespace

RiffFile::RiffFile(const QString &path, Mode mode)
    : m_path(path), m_mode(mode), m_ownedFile(std::make_unique<QFile>(path))
{
    const QIODevice::OpenMode flags =
        mode == Mode::Read ? QIODevice::ReadOnly : (QIODevice::ReadWrite | QIODevice::Truncate);
    if (!m_ownedFile->open(flags))
        fail(RiffError::Kind::Open, QStringLiteral("cannot open: %1").arg(m_ownedFile->errorString()));
    m_io = m_ownedFile.get();
    m_fileSize = mode == Mode::Read ? m_io->size() : 0;
}

RiffFile::RiffFile(QIODevice &device, const QString &name) : m_path(name), m_mode(Mode::Read)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        fail(RiffError::Kind::Open, QStringLiteral("cannot open: not a readable, seekable device"));
    m_io = &device;
    m_fileSize = m_io->size();
}

RiffFile::~RiffFile()
{
    try {
        close();
    } catch (const RiffError &) {
        // Nobody asked; close() is the way to hear about it.
    }
}

void RiffFile::fail(RiffError::Kind kind, const QString &what) const
{
    throw RiffError(kind, QStringLiteral("%1: %2").arg(m_path, what));
}

void RiffFile::requireMode(Mode mode, const char *operation) const
{
    if (!isOpen())
        fail(RiffError::Kind::Usage, QStringLiteral("%1 on a closed file").arg(QLatin1String(operation)));
    if (m_mode != mode)
        fail(RiffError::Kind::Usage,
             QStringLiteral("%1 needs a file open for %2")
                 .arg(QLatin1String(operation),
                      mode == Mode::Read ? QStringLiteral("reading") : QStringLiteral("writing")));
}

qint64 RiffFile::parentEnd() const
{
    return m_stack.empty() ? m_fileSize : m_stack.back().end;
}

qint64 RiffFile::contentStart(const Open &o) const
{
    return o.chunk.dataOffset;
}

void RiffFile::seekFile(qint64 offset)
{
    if (!m_io->seek(offset))
        fail(RiffError::Kind::Io,
             QStringLiteral("seek to %1 failed: %2").arg(offset).arg(m_io->errorString()));
}

const Chunk &RiffFile::current() const
{
    if (m_stack.empty())
        fail(RiffError::Kind::Usage, QStringLiteral("no chunk is open"));
    return m_stack.back().chunk;
}

qint64 RiffFile::pos() const
{
    if (!m_io)
        return 0; // closed
    if (m_stack.empty())
        return m_io->pos();
    return m_io->pos() - m_stack.back().chunk.dataOffset;
}

// ---------------------------------------------------------------------------------------
// reading

Chunk RiffFile::readHeaderAt(qint64 offset, qint64 end)
{
    if (offset + kHeaderSize > end)
        fail(RiffError::Kind::Corrupt,
             QStringLiteral("chunk header at %1 runs past the end (%2)").arg(offset).arg(end));
    seekFile(offset);
    char header[kHeaderSize];
    if (m_io->read(header, kHeaderSize) != kHeaderSize)
        fail(RiffError::Kind::Io, QStringLiteral("cannot read the chunk header at %1").arg(offset));
    Chunk chunk;
    chunk.id = FourCC::fromBytes(header);
    chunk.size = qFromLittleEndian<quint32>(header + 4);
    chunk.dataOffset = offset + kHeaderSize;
    if (chunk.dataOffset + static_cast<qint64>(chunk.size) > end)
        fail(RiffError::Kind::Corrupt, QStringLiteral("chunk \"%1\" at %2 of size %3 runs past the end (%4)")
                                           .arg(chunk.id.toString())
                                           .arg(offset)
                                           .arg(chunk.size)
                                           .arg(end));
    if (chunk.isForm()) {
        if (chunk.size < 4)
            fail(RiffError::Kind::Corrupt, QStringLiteral("\"%1\" chunk at %2 too small for its form type")
                                               .arg(chunk.id.toString())
                                               .arg(offset));
        char type[4];
        if (m_io->read(type, 4) != 4)
            fail(RiffError::Kind::Io,
                 QStringLiteral("cannot read the form type at %1").arg(chunk.dataOffset));
        chunk.formType = FourCC::fromBytes(type);
    }
    return chunk;
}

bool RiffFile::atEnd()
{
    requireMode(Mode::Read, "atEnd");
    return m_io->pos() + kHeaderSize > parentEnd();
}

Chunk RiffFile::descend()
{
    requireMode(Mode::Read, "descend");
    const qint64 end = parentEnd();
    if (m_io->pos() + kHeaderSize > end)
        fail(RiffError::Kind::NotFound, QStringLiteral("no chunk left at %1").arg(m_io->pos()));
    const Chunk chunk = readHeaderAt(m_io->pos(), end);
    m_stack.push_back({chunk, chunk.dataOffset + chunk.size});
    seekFile(chunk.dataOffset + (chunk.isForm() ? 4 : 0));
    return chunk;
}

Chunk RiffFile::descend(FourCC id)
{
    requireMode(Mode::Read, "descend");
    const qint64 end = parentEnd();
    qint64 at = m_io->pos();
    while (at + kHeaderSize <= end) {
        const Chunk chunk = readHeaderAt(at, end);
        if (chunk.id == id) {
            m_stack.push_back({chunk, chunk.dataOffset + chunk.size});
            seekFile(chunk.dataOffset + (chunk.isForm() ? 4 : 0));
            return chunk;
        }
        at = chunk.dataOffset + padded(chunk.size);
    }
    seekFile(std::min(at, end));
    fail(RiffError::Kind::NotFound, QStringLiteral("no \"%1\" chunk").arg(id.toString()));
}

Chunk RiffFile::descendForm(FourCC listId, FourCC formType)
{
    requireMode(Mode::Read, "descend");
    const qint64 end = parentEnd();
    qint64 at = m_io->pos();
    while (at + kHeaderSize <= end) {
        const Chunk chunk = readHeaderAt(at, end);
        if (chunk.id == listId && chunk.isForm() && chunk.formType == formType) {
            m_stack.push_back({chunk, chunk.dataOffset + chunk.size});
            seekFile(chunk.dataOffset + 4);
            return chunk;
        }
        at = chunk.dataOffset + padded(chunk.size);
    }
    seekFile(std::min(at, end));
    fail(RiffError::Kind::NotFound,
         QStringLiteral("no \"%1\" form of type \"%2\"").arg(listId.toString(), formType.toString()));
}

qint64 RiffFile::read(char *buffer, qint64 max)
{
    requireMode(Mode::Read, "read");
    if (m_stack.empty())
        fail(RiffError::Kind::Usage, QStringLiteral("read outside a chunk"));
    const qint64 left = m_stack.back().end - m_io->pos();
    const qint64 n = std::min(std::max<qint64>(max, 0), std::max<qint64>(left, 0));
    if (n == 0)
        return 0;
    const qint64 got = m_io->read(buffer, n);
    if (got != n)
        fail(RiffError::Kind::Io, QStringLiteral("read of %1 bytes at %2 failed").arg(n).arg(m_io->pos()));
    return got;
}

QByteArray RiffFile::readAll()
{
    requireMode(Mode::Read, "read");
    if (m_stack.empty())
        fail(RiffError::Kind::Usage, QStringLiteral("read outside a chunk"));
    const qint64 left = std::max<qint64>(m_stack.back().end - m_io->pos(), 0);
    QByteArray bytes(static_cast<qsizetype>(left), Qt::Uninitialized);
    if (left > 0)
        read(bytes.data(), left);
    return bytes;
}

// ---------------------------------------------------------------------------------------
// writing

void RiffFile::writeRaw(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    if (m_io->write(data, size) != size)
        fail(RiffError::Kind::Io, QStringLiteral("write failed: %1").arg(m_io->errorString()));
    if (!m_stack.empty())
        m_stack.back().end = std::max(m_stack.back().end, m_io->pos());
}

Chunk RiffFile::createChunk(FourCC id)
{
    requireMode(Mode::Write, "createChunk");
    Chunk chunk;
    chunk.id = id;
    chunk.dataOffset = m_io->pos() + kHeaderSize;
    char header[kHeaderSize];
    std::memcpy(header, id.c.data(), 4);
    qToLittleEndian<quint32>(0, header + 4);
    writeRaw(header, kHeaderSize);
    m_stack.push_back({chunk, chunk.dataOffset});
    return chunk;
}

Chunk RiffFile::createForm(FourCC listId, FourCC formType)
{
    createChunk(listId);
    writeRaw(formType.c.data(), 4);
    m_stack.back().chunk.formType = formType;
    m_stack.back().chunk.size = 4;
    return m_stack.back().chunk;
}

void RiffFile::write(const char *data, qint64 size)
{
    requireMode(Mode::Write, "write");
    if (m_stack.empty())
        fail(RiffError::Kind::Usage, QStringLiteral("write outside a chunk"));
    const Open &o = m_stack.back();
    if (m_io->pos() - o.chunk.dataOffset + size > kMaxChunkSize)
        fail(RiffError::Kind::Usage,
             QStringLiteral("chunk \"%1\" would exceed 4 GiB").arg(o.chunk.id.toString()));
    writeRaw(data, size);
    m_stack.back().chunk.size = static_cast<std::uint32_t>(m_stack.back().end - o.chunk.dataOffset);
}

void RiffFile::ascendWrite()
{
    Open o = m_stack.back();
    const qint64 size = o.end - o.chunk.dataOffset;
    if (size > kMaxChunkSize)
        fail(RiffError::Kind::Usage, QStringLiteral("chunk \"%1\" exceeds 4 GiB").arg(o.chunk.id.toString()));
    char sizeBytes[4];
    qToLittleEndian<quint32>(static_cast<quint32>(size), sizeBytes);
    seekFile(o.chunk.dataOffset - 4);
    if (m_io->write(sizeBytes, 4) != 4)
        fail(RiffError::Kind::Io,
             QStringLiteral("write of the chunk size failed: %1").arg(m_io->errorString()));
    seekFile(o.end);
    m_stack.pop_back();
    if (size & 1) {
        const char pad = 0;
        writeRaw(&pad, 1);
    } else if (!m_stack.empty()) {
        m_stack.back().end = std::max(m_stack.back().end, o.end);
    }
    if (!m_stack.empty()) {
        Open &parent = m_stack.back();
        parent.chunk.size = static_cast<std::uint32_t>(parent.end - parent.chunk.dataOffset);
    }
}

// ---------------------------------------------------------------------------------------
// both

void RiffFile::ascend()
{
    if (!isOpen())
        fail(RiffError::Kind::Usage, QStringLiteral("ascend on a closed file"));
    if (m_stack.empty())
        fail(RiffError::Kind::Usage, QStringLiteral("ascend with no chunk open"));
    if (m_mode == Mode::Write) {
        ascendWrite();
        return;
    }
    const Open o = m_stack.back();
    m_stack.pop_back();
    // The pad byte may be missing at the very end of the parent; never step past it.
    seekFile(std::min(o.chunk.dataOffset + padded(o.chunk.size), parentEnd()));
}

void RiffFile::seek(qint64 offsetInChunk)
{
    if (!isOpen())
        fail(RiffError::Kind::Usage, QStringLiteral("seek on a closed file"));
    if (m_stack.empty())
        fail(RiffError::Kind::Usage, QStringLiteral("seek outside a chunk"));
    const Open &o = m_stack.back();
    const qint64 limit = o.end - o.chunk.dataOffset;
    if (offsetInChunk < 0 || offsetInChunk > limit)
        fail(RiffError::Kind::Usage, QStringLiteral("seek to %1 outside chunk \"%2\" of %3 bytes")
                                         .arg(offsetInChunk)
                                         .arg(o.chunk.id.toString())
                                         .arg(limit));
    seekFile(o.chunk.dataOffset + offsetInChunk);
}

void RiffFile::close()
{
    if (!isOpen())
        return;
    if (m_mode == Mode::Write) {
        try {
            while (!m_stack.empty())
                ascendWrite();
            if (!m_ownedFile->flush())
                fail(RiffError::Kind::Io, QStringLiteral("flush failed: %1").arg(m_ownedFile->errorString()));
        } catch (...) {
            m_stack.clear();
            release();
            throw;
        }
    }
    m_stack.clear();
    release();
}

void RiffFile::release()
{
    // A device the caller owns stays open: it is theirs to close.
    if (m_ownedFile)
        m_ownedFile->close();
    m_io = nullptr;
}

} // namespace tollvane
