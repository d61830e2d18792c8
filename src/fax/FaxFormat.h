#pragma once

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>

// The fax page file: a 64-byte file header, then pages back to back, each a 16-byte
// page header and its coded data. All integers little-endian.
namespace tollvane::fax {

constexpr int kFileHeaderSize = 64;
constexpr int kPageHeaderSize = 16;
constexpr int kStationIdCapacity = 20;
constexpr std::array<char, 6> kSignature = {'A', 'P', 'F', '1', '0', '\x1A'};

// Page flags.
constexpr std::uint16_t kPageFine = 1;        // T.4 fine vertical resolution
constexpr std::uint16_t kPageWide = 2;        // 2048-pixel scan lines (else 1728)
constexpr std::uint16_t kPageLineRecords = 4; // data is a sequence of length-prefixed lines

constexpr int kStandardWidth = 1728;
constexpr int kWideWidth = 2048;
constexpr int kMaxLinePixels = 4096;
constexpr int kIoBlockSize = 4096;

// The six bytes of an all-white 1728-pixel line: EOL, white 1728, white 0, fill.
constexpr std::array<std::uint8_t, 6> kWhiteLine = {0x00, 0x80, 0xB2, 0x59, 0x01, 0x00};
// The byte-aligned EOL followed by six more EOLs.
constexpr std::array<std::uint8_t, 12> kEndOfPage = {0x00, 0x80, 0x00, 0x08, 0x80, 0x00,
                                                     0x08, 0x80, 0x00, 0x08, 0x80, 0x00};

struct FaxFileHeader {
    std::uint32_t creationTime = 0; // packed DOS date (high word) and time (low word)
    QByteArray stationId;           // at most 20 bytes, as stored (no padding)
    std::uint16_t pageCount = 0;
    std::uint32_t firstPageOffset = kFileHeaderSize;

    QByteArray serialize() const;
    // Parses 64 bytes; false when the signature differs. A length byte above 20 is read as 20.
    static bool parse(const char *bytes, FaxFileHeader &out);
};

struct FaxPageHeader {
    std::uint32_t dataLength = 0;
    std::uint16_t flags = kPageLineRecords;

    bool fine() const { return flags & kPageFine; }
    bool wide() const { return flags & kPageWide; }
    bool lineRecords() const { return flags & kPageLineRecords; }

    QByteArray serialize() const;
    static FaxPageHeader parse(const char *bytes);
};

std::uint32_t toDosTime(const QDateTime &local);
QDateTime fromDosTime(std::uint32_t packed);

} // namespace tollvane::fax
