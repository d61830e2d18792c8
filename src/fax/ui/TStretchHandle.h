#pragma once

#include <QWidget>

namespace tollvane::fax::ui {

class TBaseField;

// One of a selected field's eight grips: a 5 x 5 black square on the page, beside its
// field, with the cursor of the edge or corner it drags. Its mouse events are the field's.
class TStretchHandle : public QWidget {
    Q_OBJECT
public:
    TStretchHandle(TBaseField &field, int gripCode, QWidget *page);

    int GripCode() const { return m_gripCode; }
    TBaseField &field() const { return m_field; }

    // The cursor shown over grip `code` (the normal cursor for 0 and 1).
    static Qt::CursorShape cursorFor(int code);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TBaseField &m_field;
    int m_gripCode;
};

} // namespace tollvane::fax::ui
