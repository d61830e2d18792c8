#pragma once

#include "fax/FaxFormat.h"
#include "fax/FaxLineEncoder.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// Writes a fax page file line by line. Every line becomes one line record; a page is
// opened by its first record and closed by the end-of-page block. Output goes through
// a 4096-byte buffer. Any failure throws FaxError and leaves the device closed with
// whatever was written so far.
namespace tollvane::fax {

class FaxWriter {
public:
    FaxWriter();
    ~FaxWriter();
    FaxWriter(const FaxWriter &) = delete;
    FaxWriter &operator=(const FaxWriter &) = delete;

    // Opens `path` for writing, truncating it, and writes the provisional header.
    void create(const QString &path);
    // The same on a device the caller owns (open for writing, seekable, e.g. a QBuffer).
    void create(QIODevice &device);

    // Flags for the pages opened from now on (line records are always added).
    void setPageFlags(std::uint16_t flags) { m_pageFlags = flags | kPageLineRecords; }

    // Codes a raster line and appends it as a line record.
    void addLine(std::span<const std::uint8_t> raster, int width, const LineCoding &coding);
    // Appends the six-byte all-white 1728-pixel line.
    void addWhiteLine();
    // Appends already coded bytes as one line record (at most 65535 bytes).
    void addRecord(std::span<const std::uint8_t> coded);

    // Appends the end-of-page block and rewrites the page header with the final length.
    void endPage();
    // Stores the station identifier (at most 20 bytes) and the creation time, rewrites
    // the header and closes the device.
    void finish(const QByteArray &stationId, const QDateTime &created = QDateTime::currentDateTime());
    // Closes the device in its current state, without finishing.
    void close();

    int pageCount() const { return m_header.pageCount; }
    bool pageOpen() const { return m_pageOpen; }
    qint64 bytesWritten() const { return m_position + m_used; }

private:
    void write(const void *data, std::size_t size);
    void flush();
    void seekTo(qint64 offset);
    void writeThrough(const void *data, std::size_t size);
    [[noreturn]] void fail(const QString &what);

    std::unique_ptr<QIODevice> m_owned;
    QIODevice *m_device = nullptr;
    FaxFileHeader m_header;
    FaxLineEncoder m_encoder;
    std::array<std::uint8_t, kIoBlockSize> m_buffer{};
    std::size_t m_used = 0;
    qint64 m_position = 0; // device position of m_buffer[0]
    std::uint16_t m_pageFlags = kPageLineRecords;
    bool m_pageOpen = false;
    qint64 m_pageHeaderOffset = 0;
    FaxPageHeader m_page;
};

} // namespace tollvane::fax
