#pragma once

#include <QValidator>

class QLineEdit;

namespace tollvane::contacts::ui {

// A text box limit counted in GBK bytes, as the contact file counts them: a Chinese
// character takes two. Typing or pasting past the limit is refused, like a limited
// edit control; text the program puts in with setText is not checked (the writer
// cuts it to the field's capacity when it is saved). Such a longer text can still be
// shortened by the user: an edit that does not lengthen it is let through.
class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(int maxBytes, QObject *parent);
    State validate(QString &input, int &pos) const override;
    int maxBytes() const { return m_maxBytes; }
    // The box's text changed (typed or set by the program): its length in GBK bytes.
    void textChanged(const QString &text);

private:
    int m_maxBytes;
    int m_currentBytes = 0;
};

// Installs a GbkLengthValidator of `maxBytes` on `edit`.
void limitGbkBytes(QLineEdit *edit, int maxBytes);

} // namespace tollvane::contacts::ui
