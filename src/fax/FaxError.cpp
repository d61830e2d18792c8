#include "fax/FaxError.h"

namespace tollvane::fax {

FaxError::FaxError(FaxErrorKind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{
}

void throwBadFormat(const QString &message)
{
    throw FaxError(FaxErrorKind::BadFormat, message);
}

void throwFileError(const QString &what, const QString &systemText)
{
    throw FaxError(FaxErrorKind::FileSystem, what + QStringLiteral(": ") + systemText);
}

} // namespace tollvane::fax
