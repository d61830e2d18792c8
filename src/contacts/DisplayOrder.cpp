#include "contacts/DisplayOrder.h"

#include <QCollator>
#include <QLocale>

namespace tollvane::contacts {

int compareDisplayText(const QString &a, const QString &b)
{
    // Made once: building a collator is far dearer than a comparison. Only the GUI
    // thread sorts lists.
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    const int byCollation = collator.compare(a, b);
    if (byCollation != 0)
        return byCollation;
    // Texts the collation calls equal but which differ still get a fixed order.
    return QString::compare(a, b);
}

} // namespace tollvane::contacts
