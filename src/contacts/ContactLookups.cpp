#include "contacts/ContactLookups.h"

#include "platform/Gbk.h"

#include <optional>

namespace tollvane::contacts {

void LookupContactName(const QString &number, QString &name, const QString &path)
{
    const QByteArray wanted = gbk::encode(number);
    std::optional<ContactRecord> match;
    const bool existed = forEachContactBlock(
        [&](const ContactRecord *records, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                const ContactRecord &r = records[i];
                if (r.fixedPhone.equals(wanted) || r.officePhone.equals(wanted) || r.mobile1.equals(wanted) ||
                    r.mobile2.equals(wanted) || r.phs.equals(wanted)) {
                    match = r;
                    return false;
                }
            }
            return true;
        },
        path);
    if (!existed)
        return;
    name = match ? match->text(ContactField::Name) : kNewNumberName;
}

void FillGroupContacts(const QString &group, TwoColumnList &list, const QString &path)
{
    if (!contactFileExists(path))
        return;
    list.clear();
    const bool everyone = group == kAllNumbersGroup;
    const QByteArray wanted = gbk::encode(group);
    forEachContact(
        [&](const ContactRecord &r) {
            if (everyone || r.group.equals(wanted))
                list.addRow(r.text(ContactField::Name), r.text(ContactField::Remark));
            return true;
        },
        path);
}

namespace {
void addNumbers(const ContactRecord &r, const std::array<QString, 5> &categories, TwoColumnList &list)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i)
        list.addRow(categories[i], r.text(kNumberFields[i]));
}
} // namespace

void FillContactNumbers(const QString &contactName, TwoColumnList &list, const QString &path)
{
    if (!contactFileExists(path))
        return;
    list.clear();
    const QByteArray wanted = gbk::encode(contactName);
    forEachContact(
        [&](const ContactRecord &r) {
            if (!r.name.equals(wanted))
                return true;
            addNumbers(r, kMainNumberCategories, list);
            return false;
        },
        path);
}

QString trimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool SearchContactNumbers(const QString &typedName, TwoColumnList &list, const QString &path)
{
    const QString wantedText = trimBlanksAndControls(typedName);
    if (wantedText.isEmpty() || !contactFileExists(path))
        return false;
    list.clear();
    const QByteArray wanted = gbk::encode(wantedText);
    forEachContact(
        [&](const ContactRecord &r) {
            if (r.name.equals(wanted))
                addNumbers(r, kBookNumberCategories, list);
            return true;
        },
        path);
    return true;
}

} // namespace tollvane::contacts
