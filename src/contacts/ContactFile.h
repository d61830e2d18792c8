#pragma once

#include "contacts/ContactRecord.h"

#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// The contact file "kqd2005.txl": no header, no trailer, ContactRecords back to
// back. It is opened by its bare name, so it lives in the current folder. Every
// operation opens the file, works and closes it again; no handle outlives a call.
namespace tollvane::contacts {

inline const QString kContactFileName = QStringLiteral("kqd2005.txl");
// The copy of the previous contents that every save leaves behind.
inline const QString kContactBackupName = QStringLiteral("kqd2005.tmp");

// A contact file that exists but cannot be opened, read or written. The text is
// the platform's file-error text, prefixed by the file's name.
class ContactFileError : public std::runtime_error {
public:
    explicit ContactFileError(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// True when `path` names an existing regular file. A missing file is not an
// error for any reader: each has its own rule for it.
bool contactFileExists(const QString &path = kContactFileName);

// Visits every whole record of the file in file order until `visit` returns false.
// Trailing bytes that do not make up a whole record are never visited. The file is
// read in large blocks and closed before returning, on every path (also when
// `visit` throws). Returns false, visiting nothing, when the file does not exist;
// throws ContactFileError when it exists but cannot be opened or read.
using RecordVisitor = std::function<bool(const ContactRecord &)>;
bool forEachContact(const RecordVisitor &visit, const QString &path = kContactFileName);

// The same, a block of whole records at a time: `visit(records, count)` gets
// consecutive records in file order and returns false to stop. For scans that must
// keep up with a plain read of the file.
using BlockVisitor = std::function<bool(const ContactRecord *records, std::size_t count)>;
bool forEachContactBlock(const BlockVisitor &visit, const QString &path = kContactFileName);

// Every record whose group is exactly `group` (byte for byte), in file order.
// Empty when the file does not exist.
std::vector<ContactRecord> readGroupContacts(const QString &group, const QString &path = kContactFileName);

// Rewrites the contact file with `rows` as the contacts of `group`:
//  1. an existing contact file is copied to `backupPath` (replacing an older copy);
//  2. the new contents are `rows` in the order given, each with its group set to
//     `group` (cut to the field's capacity), followed by every record of the copy
//     whose group differs from `group`, unchanged and in their previous order;
//  3. the new contents go to a temporary file in the same folder, which is flushed
//     to disk and renamed over the contact file.
// A failure at any step throws ContactFileError and leaves the contact file as it
// was; the copy keeps the previous contents.
void saveGroupContacts(const QString &group, const std::vector<ContactRecord> &rows,
                       const QString &path = kContactFileName,
                       const QString &backupPath = kContactBackupName);

} // namespace tollvane::contacts
