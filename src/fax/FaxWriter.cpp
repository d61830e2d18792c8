#include "fax/FaxWriter.h"

#include "fax/FaxError.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tollvane::fax {

FaxWriter::FaxWriter() = default;

FaxWriter::~FaxWriter()
{
    close();
}

void FaxWriter::create(const QString &path)
{
    close();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throwFileError(QStringLiteral("cannot create %1").arg(path), file->errorString());
    m_owned = std::move(file);
    create(*m_owned);
}

void FaxWriter::create(QIODevice &device)
{
    m_device = &device;
    m_header = FaxFileHeader{};
    m_used = 0;
    m_position = device.pos();
    m_pageOpen = false;
    // Provisional until finish: no station identifier, not even its padding.
    QByteArray header = m_header.serialize();
    std::fill(header.begin() + 10, header.begin() + 11 + kStationIdCapacity, '\0');
    write(header.constData(), std::size_t(header.size()));
}

void FaxWriter::addLine(std::span<const std::uint8_t> raster, int width, const LineCoding &coding)
{
    addRecord(m_encoder.encode(raster, width, coding));
}

void FaxWriter::addWhiteLine()
{
    addRecord(kWhiteLine);
}

void FaxWriter::addRecord(std::span<const std::uint8_t> coded)
{
    if (!m_device)
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("fax page file is not open"));
    if (coded.size() > 0xFFFF)
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("line record too long"));
    if (!m_pageOpen) {
        m_pageHeaderOffset = bytesWritten();
        m_page = FaxPageHeader{0, m_pageFlags};
        const QByteArray h = m_page.serialize();
        write(h.constData(), std::size_t(h.size()));
        m_pageOpen = true;
    }
    std::uint8_t length[2];
    qToLittleEndian<std::uint16_t>(std::uint16_t(coded.size()), length);
    write(length, 2);
    write(coded.data(), coded.size());
    m_page.dataLength += std::uint32_t(2 + coded.size());
}

void FaxWriter::endPage()
{
    addRecord(kEndOfPage);
    ++m_header.pageCount;
    flush();
    const qint64 end = m_position;
    seekTo(m_pageHeaderOffset);
    const QByteArray h = m_page.serialize();
    writeThrough(h.constData(), std::size_t(h.size()));
    seekTo(end);
    m_pageOpen = false;
}

void FaxWriter::finish(const QByteArray &stationId, const QDateTime &created)
{
    if (!m_device)
        throw FaxError(FaxErrorKind::InvalidArgument, QStringLiteral("fax page file is not open"));
    m_header.stationId = stationId.left(kStationIdCapacity);
    m_header.creationTime = toDosTime(created);
    flush();
    seekTo(0);
    const QByteArray h = m_header.serialize();
    writeThrough(h.constData(), std::size_t(h.size()));
    m_device->close();
    m_device = nullptr;
    m_owned.reset();
}

void FaxWriter::close()
{
    if (!m_device)
        return;
    // Keep what the caller handed us so far; a failing flush changes nothing more.
    if (m_used > 0 && m_device->isOpen()) {
        m_device->seek(m_position);
        m_device->write(reinterpret_cast<const char *>(m_buffer.data()), qint64(m_used));
    }
    m_used = 0;
    m_device->close();
    m_device = nullptr;
    m_owned.reset();
}

void FaxWriter::write(const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    if (size <= m_buffer.size() - m_used) {
        std::memcpy(m_buffer.data() + m_used, p, size);
        m_used += size;
        return;
    }
    flush();
    const std::size_t direct = size / kIoBlockSize * kIoBlockSize;
    writeThrough(p, direct);
    std::memcpy(m_buffer.data(), p + direct, size - direct);
    m_used = size - direct;
}

void FaxWriter::flush()
{
    if (m_used == 0)
        return;
    const std::size_t n = m_used;
    m_used = 0;
    writeThrough(m_buffer.data(), n);
}

void FaxWriter::writeThrough(const void *data, std::size_t size)
{
    if (size == 0)
        return;
    if (m_device->write(static_cast<const char *>(data), qint64(size)) != qint64(size))
        fail(QStringLiteral("cannot write the fax page file"));
    m_position += qint64(size);
}

void FaxWriter::seekTo(qint64 offset)
{
    if (!m_device->seek(offset))
        fail(QStringLiteral("cannot seek in the fax page file"));
    m_position = offset;
}

void FaxWriter::fail(const QString &what)
{
    const QString text = m_device->errorString();
    m_used = 0;
    m_device->close();
    m_device = nullptr;
    m_owned.reset();
    throwFileError(what, text);
}

} // namespace tollvane::fax
