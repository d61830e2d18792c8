#include "fax/ui/TBaseField.h"

#include "fax/ui/TFaxPanel.h"
#include "fax/ui/TStretchHandle.h"
#include "platform/ErrorReport.h"

#include <QMouseEvent>
#include <QPainter>

namespace tollvane::fax::ui {

TBaseField::TBaseField(design::Field &model, TFaxPanel &page) : QWidget(&page), m_model(model), m_page(page)
{
    setMouseTracking(true);
    for (std::size_t i = 0; i < design::kGripOrder.size(); ++i)
        m_grips[i] = new TStretchHandle(*this, design::kGripOrder[i], &page);
    for (TStretchHandle *g : m_grips)
        g->setMouseTracking(true);
}

TBaseField::~TBaseField()
{
    for (TStretchHandle *g : m_grips)
        delete g;
}

void TBaseField::syncBounds()
{
    setGeometry(m_model.bounds());
    for (TStretchHandle *g : m_grips)
        g->setGeometry(m_model.gripRect(g->GripCode()));
}

void TBaseField::syncSelection()
{
    for (TStretchHandle *g : m_grips) {
        g->setVisible(m_model.Selected);
        if (m_model.Selected)
            g->raise();
    }
}

void TBaseField::paintEvent(QPaintEvent *)
{
    if (!m_outline)
        return;
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, Qt::DashDotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TBaseField::forwardPress(QMouseEvent *event, QWidget *from, int)
{
    guarded([&] {
        m_page.setCursorField(this);
        m_page.page().fieldMousePress(m_model, designButton(event->button()), false,
                                      from->mapTo(&m_page, event->position().toPoint()));
    });
}

void TBaseField::forwardDoubleClick(QMouseEvent *event, QWidget *from, int grip)
{
    guarded([&] {
        m_page.setCursorField(this);
        m_page.page().fieldMousePress(m_model, designButton(event->button()), true,
                                      from->mapTo(&m_page, event->position().toPoint()));
        if (event->button() == Qt::LeftButton && grip == 0)
            doubleClicked();
    });
}

void TBaseField::forwardMove(QMouseEvent *event, QWidget *from, int grip)
{
    guarded([&] {
        m_page.setCursorField(this);
        m_page.page().fieldMouseMove(m_model, grip, event->buttons() & Qt::LeftButton,
                                     from->mapTo(&m_page, event->position().toPoint()));
    });
}

void TBaseField::forwardRelease(QMouseEvent *event, QWidget *from, int)
{
    guarded([&] {
        m_page.setCursorField(this);
        m_page.page().fieldMouseRelease(m_model, designButton(event->button()),
                                        from->mapTo(&m_page, event->position().toPoint()));
    });
}

void TBaseField::mousePressEvent(QMouseEvent *event)
{
    forwardPress(event, this, 0);
}

void TBaseField::mouseDoubleClickEvent(QMouseEvent *event)
{
    forwardDoubleClick(event, this, 0);
}

void TBaseField::mouseMoveEvent(QMouseEvent *event)
{
    forwardMove(event, this, 0);
}

void TBaseField::mouseReleaseEvent(QMouseEvent *event)
{
    forwardRelease(event, this, 0);
}

} // namespace tollvane::fax::ui
