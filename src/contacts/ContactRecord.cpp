#include "contacts/ContactRecord.h"

#include "platform/Gbk.h"

#include <cstring>

namespace tollvane::contacts {

template <int Capacity> void ShortText<Capacity>::assignCut(QByteArrayView text)
{
    const auto n = std::min<qsizetype>(text.size(), Capacity);
    std::memset(area, 0, sizeof area);
    if (n > 0)
        std::memcpy(area, text.data(), static_cast<std::size_t>(n));
    length = static_cast<unsigned char>(n);
}

template struct ShortText<20>;
template struct ShortText<50>;

namespace {
// Calls `f` with the field's ShortText, whatever its capacity.
template <typename Record, typename F> decltype(auto) withField(Record &r, ContactField field, F &&f)
{
    switch (field) {
    case ContactField::Name:
        return f(r.name);
    case ContactField::FixedPhone:
        return f(r.fixedPhone);
    case ContactField::OfficePhone:
        return f(r.officePhone);
    case ContactField::Mobile1:
        return f(r.mobile1);
    case ContactField::Mobile2:
        return f(r.mobile2);
    case ContactField::Phs:
        return f(r.phs);
    case ContactField::Remark:
        return f(r.remark);
    case ContactField::Group:
        break;
    }
    return f(r.group);
}
} // namespace

QByteArrayView ContactRecord::bytes(ContactField field) const
{
    return withField(*this, field, [](const auto &t) { return t.bytes(); });
}

QString ContactRecord::text(ContactField field) const
{
    const QByteArrayView b = bytes(field);
    return gbk::decode(b.data(), b.size());
}

void ContactRecord::setText(ContactField field, const QString &value)
{
    withField(*this, field, [&](auto &t) { t.assignCut(gbk::encodeCut(value, t.capacity)); });
}

void ContactRecord::setBytes(ContactField field, const QByteArray &value)
{
    withField(*this, field, [&](auto &t) { t.assignCut(gbk::cutToCapacity(value, t.capacity)); });
}

int ContactRecord::capacity(ContactField field)
{
    return field == ContactField::Remark ? 50 : 20;
}

int ContactRecord::offset(ContactField field)
{
    int at = 0;
    for (ContactField f : kAllFields) {
        if (f == field)
            break;
        at += 1 + capacity(f);
    }
    return at;
}

ContactRecord ContactRecord::fromBytes(const char *data)
{
    ContactRecord r;
    std::memcpy(&r, data, sizeof r);
    return r;
}

QByteArray ContactRecord::toBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(this), sizeof *this);
}

} // namespace tollvane::contacts
