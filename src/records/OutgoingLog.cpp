#include "records/CallLog.h"

#include "contacts/ContactLookups.h"

namespace tollvane::records {

void WriteOutgoingLog(const QString &number)
{
    QString name;
    contacts::LookupContactName(number, name);
    appendLogLine(kOutgoingLogFile, name, number);
}

} // namespace tollvane::records
