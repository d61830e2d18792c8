#include "contacts/ui/GbkLengthValidator.h"

#include "platform/Gbk.h"

#include <QLineEdit>

namespace tollvane::contacts::ui {

GbkLengthValidator::GbkLengthValidator(int maxBytes, QObject *parent)
    : QValidator(parent), m_maxBytes(maxBytes)
{
}

QValidator::State GbkLengthValidator::validate(QString &input, int &) const
{
    return gbk::byteLength(input) <= m_maxBytes ? Acceptable : Invalid;
}

void limitGbkBytes(QLineEdit *edit, int maxBytes)
{
    edit->setValidator(new GbkLengthValidator(maxBytes, edit));
}

} // namespace tollvane::contacts::ui
