#pragma once

#include "contacts/ContactRecord.h"

#include <QByteArray>
#include <QString>

// Contact-file bytes for tests: one record per call, the way the address book stores them.
namespace tollvane::testing {

inline QByteArray contactBytes(const QString &name, const QString &group, const QString &fixedPhone,
                               const QString &mobile1 = {}, const QString &remark = {})
{
    using contacts::ContactField;
    contacts::ContactRecord r;
    r.setText(ContactField::Name, name);
    r.setText(ContactField::Group, group);
    r.setText(ContactField::FixedPhone, fixedPhone);
    r.setText(ContactField::Mobile1, mobile1);
    r.setText(ContactField::Remark, remark);
    return r.toBytes();
}

} // namespace tollvane::testing
