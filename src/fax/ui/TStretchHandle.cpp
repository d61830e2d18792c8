#include "fax/ui/TStretchHandle.h"

#include "fax/design/Field.h"
#include "fax/ui/TBaseField.h"

#include <QMouseEvent>
#include <QPainter>

namespace tollvane::fax::ui {

TStretchHandle::TStretchHandle(TBaseField &field, int gripCode, QWidget *page)
    : QWidget(page), m_field(field), m_gripCode(gripCode)
{
    setObjectName(QStringLiteral("Grip%1").arg(gripCode));
    resize(design::kGripSize, design::kGripSize);
    setCursor(cursorFor(gripCode));
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

Qt::CursorShape TStretchHandle::cursorFor(int code)
{
    switch (code) {
    case 9:
    case 8:
        return Qt::SizeFDiagCursor;
    case 6:
    case 7:
        return Qt::SizeBDiagCursor;
    case 5:
    case 4:
        return Qt::SizeVerCursor;
    case 2:
    case 3:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void TStretchHandle::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void TStretchHandle::mousePressEvent(QMouseEvent *event)
{
    m_field.forwardPress(event, this, m_gripCode);
}

void TStretchHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_field.forwardDoubleClick(event, this, m_gripCode);
}

void TStretchHandle::mouseMoveEvent(QMouseEvent *event)
{
    m_field.forwardMove(event, this, m_gripCode);
}

void TStretchHandle::mouseReleaseEvent(QMouseEvent *event)
{
    m_field.forwardRelease(event, this, m_gripCode);
}

} // namespace tollvane::fax::ui
