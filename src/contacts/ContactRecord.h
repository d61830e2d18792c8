#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

// One record of the contact file: 198 bytes, eight length-prefixed GBK texts back
// to back, no padding. The struct is the record's exact image so whole blocks of
// the file can be copied into it.
namespace tollvane::contacts {

inline constexpr int kRecordSize = 198;

// A length byte and a fixed area. Bytes of the area beyond the length mean
// nothing (they may hold the tail of an earlier, longer value).
template <int Capacity> struct ShortText {
    static constexpr int capacity = Capacity;
    unsigned char length = 0;
    char area[Capacity] = {};

    // The stored text. A length byte above the capacity reads as the capacity,
    // so nothing outside the field is ever read.
    QByteArrayView bytes() const { return QByteArrayView(area, std::min<int>(length, Capacity)); }
    // Whole-text, byte-for-byte equality with `text`. Inline and cheap: lookups run
    // it five times a record over files of many thousands of records.
    bool equals(QByteArrayView text) const noexcept
    {
        const int n = length < Capacity ? length : Capacity;
        return n == text.size() &&
               (n == 0 || std::memcmp(area, text.data(), static_cast<std::size_t>(n)) == 0);
    }
    // Stores `text`, which the caller has already cut to the capacity; the rest
    // of the area is cleared so written files do not carry stale bytes.
    void assignCut(QByteArrayView text);
};

enum class ContactField { Name, FixedPhone, OfficePhone, Mobile1, Mobile2, Phs, Remark, Group };

inline constexpr std::array<ContactField, 8> kAllFields = {
    ContactField::Name,    ContactField::FixedPhone, ContactField::OfficePhone, ContactField::Mobile1,
    ContactField::Mobile2, ContactField::Phs,        ContactField::Remark,      ContactField::Group};

// The five number fields in their fixed order (lookups compare them in this order,
// the number lists show them in this order).
inline constexpr std::array<ContactField, 5> kNumberFields = {
    ContactField::FixedPhone, ContactField::OfficePhone, ContactField::Mobile1, ContactField::Mobile2,
    ContactField::Phs};

struct ContactRecord {
    ShortText<20> name;
    ShortText<20> fixedPhone;
    ShortText<20> officePhone;
    ShortText<20> mobile1;
    ShortText<20> mobile2;
    ShortText<20> phs;
    ShortText<50> remark;
    ShortText<20> group;

    // The field's stored GBK bytes (at most its capacity).
    QByteArrayView bytes(ContactField field) const;
    // The field decoded for display; invalid GBK bytes become replacement characters.
    QString text(ContactField field) const;
    // Encodes `value` as GBK and stores it, cut to the field's capacity at a
    // character boundary.
    void setText(ContactField field, const QString &value);
    // Stores raw bytes, cut to the capacity at a character boundary.
    void setBytes(ContactField field, const QByteArray &value);

    static int capacity(ContactField field);
    static int offset(ContactField field);

    // `data` must point at kRecordSize bytes.
    static ContactRecord fromBytes(const char *data);
    QByteArray toBytes() const;
};

static_assert(sizeof(ContactRecord) == kRecordSize);
static_assert(alignof(ContactRecord) == 1);
static_assert(offsetof(ContactRecord, fixedPhone) == 21);
static_assert(offsetof(ContactRecord, officePhone) == 42);
static_assert(offsetof(ContactRecord, mobile1) == 63);
static_assert(offsetof(ContactRecord, mobile2) == 84);
static_assert(offsetof(ContactRecord, phs) == 105);
static_assert(offsetof(ContactRecord, remark) == 126);
static_assert(offsetof(ContactRecord, group) == 177);

} // namespace tollvane::contacts
