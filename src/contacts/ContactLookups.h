#pragma once

#include "contacts/ContactFile.h"

#include <QString>

#include <array>

// The read-only operations the rest of the program runs on the contact file.
// Each one opens "kqd2005.txl" in the current folder (or `path`), scans it from the
// first record, and closes it before returning. There is no index and no cache, so
// the next call sees whatever the address book saved last.
//
// Comparisons are whole-text, byte-for-byte equality of a field's stored GBK bytes
// with the argument's GBK bytes: no trimming, no case folding, no prefix matching,
// no removal of area codes or outside-line prefixes.
//
// A missing contact file changes nothing (the name keeps its value, the list keeps
// its rows). An existing file that cannot be opened or read throws ContactFileError;
// rows added before the failure stay in the list. The callers run these from event
// handlers through platform/ErrorReport.h's `guarded`, which reports the error.
namespace tollvane::contacts {

// The pseudo-group standing for every record.
inline const QString kAllNumbersGroup = QStringLiteral("所有号码");
// The name LookupContactName gives a number that no record holds.
inline const QString kNewNumberName = QStringLiteral("新号码");

// Category texts of the five number fields, in the order of kNumberFields.
// The main window's number list (FillContactNumbers):
inline const std::array<QString, 5> kMainNumberCategories = {
    QStringLiteral("固定电话"), QStringLiteral("办公电话"), QStringLiteral("手机号一"),
    QStringLiteral("手机号二"), QStringLiteral("小 灵 通")};
// The address book's columns and the number search's rows:
inline const std::array<QString, 5> kBookNumberCategories = {
    QStringLiteral("固定电话"), QStringLiteral("办公电话"), QStringLiteral("手机(移动)"),
    QStringLiteral("手机(联通)"), QStringLiteral("小 灵 通")};

// A two-column report list that a lookup fills. The windows implement it over their
// own list controls; the operations only ever call clear() and then addRow() once per
// row, in the order the rows are found. Sorting is the list's own business: the main
// window's contact list sorts by name (see contacts/DisplayOrder.h), its number list
// keeps the order of addition.
//
// The main window implements it twice:
//   - over ListView1 (columns "  姓    名", "备注信息") for FillGroupContacts:
//     addRow(name, remark) adds an item with caption = name, sub-item 1 = remark;
//   - over ListView2 (columns "类  别", "号  码") for FillContactNumbers:
//     addRow(category, number) adds an item with caption = category, sub-item 1 = number.
// clear() removes every row. Neither may call back into the lookups.
class TwoColumnList {
public:
    virtual ~TwoColumnList() = default;
    virtual void clear() = 0;
    virtual void addRow(const QString &first, const QString &second) = 0;
};

// Sets `name` to the name of the first record (in file order) where one of the five
// numbers, compared in the order fixed, office, mobile 1, mobile 2, PHS, equals
// `number`; to "新号码" when none does; leaves it untouched when the file is missing.
// An empty number equals an empty number field.
void LookupContactName(const QString &number, QString &name, const QString &path = kContactFileName);

// Fills `list` with one row (name, remark) per record whose group equals `group`,
// in file order; "所有号码" takes every record. The list is cleared only once the
// file is known to exist.
void FillGroupContacts(const QString &group, TwoColumnList &list, const QString &path = kContactFileName);

// Clears `list` and adds the five numbers of the first record whose name equals
// `contactName`, one row (category, number) per number, empty numbers included, with
// the categories of kMainNumberCategories. The list stays empty when no record has
// the name.
void FillContactNumbers(const QString &contactName, TwoColumnList &list,
                        const QString &path = kContactFileName);

// The number search window's own rule. T = `typedName` without leading and trailing
// blanks and control characters (every character up to U+0020). When T is empty or
// the file is missing nothing happens and false is returned. Otherwise the list is
// cleared and every record whose stored name (untrimmed) equals T adds five rows
// (category of kBookNumberCategories, number), empty numbers included; returns true.
bool SearchContactNumbers(const QString &typedName, TwoColumnList &list,
                          const QString &path = kContactFileName);

// `text` without the leading and trailing characters up to U+0020.
QString trimBlanksAndControls(const QString &text);

} // namespace tollvane::contacts
