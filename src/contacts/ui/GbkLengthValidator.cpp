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
    const int bytes = gbk::byteLength(input);
    if (bytes <= m_maxBytes)
        return Acceptable;
    // Over the limit only because the program put a longer text in: deleting from it
    // must work, typing more must not.
    return bytes <= m_currentBytes ? Intermediate : Invalid;
}

void GbkLengthValidator::textChanged(const QString &text)
{
    m_currentBytes = gbk::byteLength(text);
}

void limitGbkBytes(QLineEdit *edit, int maxBytes)
{
    auto *validator = new GbkLengthValidator(maxBytes, edit);
    validator->textChanged(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, validator, &GbkLengthValidator::textChanged);
    edit->setValidator(validator);
}

} // namespace tollvane::contacts::ui
