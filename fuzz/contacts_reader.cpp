// The contact file reader and its lookups on arbitrary bytes: no crash, no read
// outside a record, and a save carries every record of other groups over intact.
#include "contacts/ContactFile.h"
#include "contacts/ContactLookups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tollvane::contacts;

namespace {
class Rows : public TwoColumnList {
public:
    std::size_t count = 0;
    void clear() override { count = 0; }
    void addRow(const QString &a, const QString &b) override { count += 1 + (a.size() + b.size() > 0); }
};

// In memory where the system offers it: every save flushes its file to disk, which
// would otherwise dominate the run.
const QTemporaryDir &folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_contacts-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_contacts-XXXXXX"));
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString file = folder().filePath(kContactFileName);
    const QString backup = folder().filePath(kContactBackupName);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    const std::size_t records = size / kRecordSize;

    // Numbers and names taken from the input itself, so matches happen.
    const QByteArray head(reinterpret_cast<const char *>(data),
                          static_cast<qsizetype>(std::min<std::size_t>(size, 12)));
    const QString probe = QString::fromLatin1(head);

    QString name;
    LookupContactName(probe, name, file);
    LookupContactName(QString(), name, file);
    Rows rows;
    FillGroupContacts(kAllNumbersGroup, rows, file);
    if (rows.count > 2 * records)
        std::abort();
    FillGroupContacts(probe, rows, file);
    FillContactNumbers(probe, rows, file);
    SearchContactNumbers(probe, rows, file);

    std::size_t inGroup = 0;
    std::size_t visited = 0;
    forEachContact(
        [&](const ContactRecord &r) {
            ++visited;
            for (ContactField f : kAllFields)
                if (r.bytes(f).size() > ContactRecord::capacity(f))
                    std::abort();
            inGroup += r.group.bytes().isEmpty();
            return true;
        },
        file);
    if (visited != records)
        std::abort();

    // Saving the empty group with one row keeps every other record whole.
    ContactRecord row;
    row.setText(ContactField::Name, probe);
    saveGroupContacts(QString(), {row}, file, backup);
    const qint64 expected = static_cast<qint64>((1 + records - inGroup) * kRecordSize);
    if (QFile(file).size() != expected)
        std::abort();
    return 0;
}
