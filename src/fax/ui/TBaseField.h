#pragma once

#include "fax/design/Field.h"

#include <QWidget>

#include <array>

class QMouseEvent;

namespace tollvane::fax::ui {

class TFaxPanel;
class TStretchHandle;

// A field on the page: the widget over a design::Field. It draws a dash-dot outline;
// its kinds add a text box or a picture. Every mouse event on it, its grips, its text
// box or its picture goes to the page as an event of the field, in page coordinates.
class TBaseField : public QWidget {
    Q_OBJECT
public:
    TBaseField(design::Field &model, TFaxPanel &page);
    ~TBaseField() override;

    design::Field &model() const { return m_model; }
    TFaxPanel &page() const { return m_page; }
    bool Selected() const { return m_model.Selected; }
    int GripMode() const { return m_model.GripMode; }

    // The grips in the order 9, 5, 6, 2, 8, 4, 7, 3, made when the field is put on the page.
    const std::array<TStretchHandle *, 8> &Grips() const { return m_grips; }

    // Follows the model: bounds, grips, selection, contents.
    void syncBounds();
    void syncSelection();
    virtual void syncContent() {}
    virtual void syncEditMode() {}
    virtual void takeFocus() {}

    // The field's mouse events, from itself or a part of it (grip 0: not a grip).
    void forwardPress(QMouseEvent *event, QWidget *from, int grip);
    void forwardDoubleClick(QMouseEvent *event, QWidget *from, int grip);
    void forwardMove(QMouseEvent *event, QWidget *from, int grip);
    void forwardRelease(QMouseEvent *event, QWidget *from, int grip);

protected:
    // What a double click on the field opens (the font or the picture choice).
    virtual void doubleClicked() {}
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool m_outline = true;

private:
    design::Field &m_model;
    TFaxPanel &m_page;
    std::array<TStretchHandle *, 8> m_grips{};
};

} // namespace tollvane::fax::ui
