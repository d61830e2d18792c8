#pragma once

#include "fax/ui/TBaseField.h"

class QPlainTextEdit;

namespace tollvane::fax::ui {

// A text field: a borderless, word-wrapping text box covering the field. Typing is
// possible only in edit mode; its context menu loads a text file, a double click
// chooses the font.
class TTextField : public TBaseField {
    Q_OBJECT
public:
    TTextField(design::Field &model, TFaxPanel &page);

    QPlainTextEdit *TextBox() const { return m_box; }

    void ChooseFont();
    void LoadText();

    void syncContent() override;
    void syncEditMode() override;
    void takeFocus() override;

protected:
    void doubleClicked() override { ChooseFont(); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *m_box;
    bool m_syncing = false;
};

} // namespace tollvane::fax::ui
