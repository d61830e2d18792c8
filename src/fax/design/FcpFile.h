#pragma once

#include "fax/design/FontRecord.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

// The fax project file (".fcp"): a 1061-byte header with the page's size and units, then
// the field records. Little-endian; texts and font names in GBK; pictures as Windows BMP
// files. The reader checks the whole file before anything is handed on, so a caller that
// applies the result only after readFcp returns never holds half a design.
namespace tollvane::fax::design {

inline constexpr int kFcpHeaderSize = 1061;
inline constexpr int kFcpReservedSize = 1023;
// X11 cannot place a window beyond 16-bit coordinates, so no page or field is larger.
inline constexpr int kMaxDesignPixels = 32767;

enum FcpTag : std::uint8_t { kTextFieldTag = 0, kImageFieldTag = 1 };

struct FcpField {
    std::uint8_t tag = kTextFieldTag;
    double left = 0, top = 0, width = 0, height = 0; // inches
    FontRecord font;                                 // text fields
    QByteArray text;                                 // text fields: GBK, without the closing 0
    QImage picture;                                  // image fields: null = none
};

struct FcpDocument {
    std::int32_t PageWidthPixels = 600;
    std::int32_t PageHeightPixels = 776;
    double PageWidthInches = 8.5;
    double PageHeightInches = 11.0;
    bool Metric = false;
    std::uint8_t PageSizeIndex = 0;
    std::array<std::uint8_t, kFcpReservedSize> Reserved{};
    std::vector<FcpField> fields; // entries of unknown tags are not kept
};

// Reads a whole project file. Throws DesignError: VersionMismatch for another version,
// Truncated or Corrupt for a damaged file (field counts, lengths and sizes are checked
// against the bytes there are before anything is allocated), Picture for a stored
// picture that cannot be decoded.
FcpDocument readFcp(QIODevice &in);
FcpDocument readFcp(const QByteArray &bytes);

// Writes the document; throws DesignError (FileSystem) when the device refuses bytes.
void writeFcp(QIODevice &out, const FcpDocument &doc);
QByteArray writeFcp(const FcpDocument &doc);

} // namespace tollvane::fax::design
