#include "fax/FaxFormat.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tollvane::fax {

QByteArray FaxFileHeader::serialize() const
{
    QByteArray out(kFileHeaderSize, '\0');
    char *p = out.data();
    std::memcpy(p, kSignature.data(), kSignature.size());
    qToLittleEndian<std::uint32_t>(creationTime, p + 6);
    const int n = int(std::min<qsizetype>(stationId.size(), kStationIdCapacity));
    p[10] = char(n);
    std::memset(p + 11, ' ', kStationIdCapacity);
    std::memcpy(p + 11, stationId.constData(), size_t(n));
    qToLittleEndian<std::uint16_t>(pageCount, p + 32);
    qToLittleEndian<std::uint32_t>(firstPageOffset, p + 34);
    return out;
}

bool FaxFileHeader::parse(const char *bytes, FaxFileHeader &out)
{
    if (std::memcmp(bytes, kSignature.data(), kSignature.size()) != 0)
        return false;
    out.creationTime = qFromLittleEndian<std::uint32_t>(bytes + 6);
    const int n = std::min<int>(std::uint8_t(bytes[10]), kStationIdCapacity);
    out.stationId = QByteArray(bytes + 11, n);
    out.pageCount = qFromLittleEndian<std::uint16_t>(bytes + 32);
    out.firstPageOffset = qFromLittleEndian<std::uint32_t>(bytes + 34);
    return true;
}

QByteArray FaxPageHeader::serialize() const
{
    QByteArray out(kPageHeaderSize, '\0');
    qToLittleEndian<std::uint32_t>(dataLength, out.data());
    qToLittleEndian<std::uint16_t>(flags, out.data() + 4);
    return out;
}

FaxPageHeader FaxPageHeader::parse(const char *bytes)
{
    FaxPageHeader h;
    h.dataLength = qFromLittleEndian<std::uint32_t>(bytes);
    h.flags = qFromLittleEndian<std::uint16_t>(bytes + 4);
    return h;
}

std::uint32_t toDosTime(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    const int year = std::clamp(d.year() - 1980, 0, 127);
    const std::uint32_t date =
        std::uint32_t(d.day()) | std::uint32_t(d.month()) << 5 | std::uint32_t(year) << 9;
    const std::uint32_t time =
        std::uint32_t(t.second() / 2) | std::uint32_t(t.minute()) << 5 | std::uint32_t(t.hour()) << 11;
    return date << 16 | time;
}

QDateTime fromDosTime(std::uint32_t packed)
{
    const std::uint32_t date = packed >> 16;
    const std::uint32_t time = packed & 0xFFFF;
    const QDate d(int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31));
    const QTime t(int(time >> 11), int(time >> 5 & 63), int(time & 31) * 2);
    return QDateTime(d, t);
}

} // namespace tollvane::fax
