#include "fax/design/DesignError.h"

namespace tollvane::fax::design {

DesignError::DesignError(DesignErrorKind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{
}

} // namespace tollvane::fax::design
