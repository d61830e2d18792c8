#include "fax/ui/TFaxPanel.h"

#include "fax/ui/TImageField.h"
#include "fax/ui/TStretchHandle.h"
#include "fax/ui/TTextField.h"
#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace tollvane::fax::ui {

design::MouseButton designButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return design::MouseButton::Left;
    case Qt::RightButton:
        return design::MouseButton::Right;
    default:
        return design::MouseButton::Middle;
    }
}

TFaxPanel::TFaxPanel(design::Page &page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("FaxPanel"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Base)); // the window colour
    setPalette(pal);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    m_page.setView(this);
    m_page.OnSelectionChange = [this](bool selected) {
        if (OnSelectionChange)
            OnSelectionChange(selected);
    };
    m_page.OnFieldMoved = [this](int l, int t, int w, int h) {
        if (OnFieldMoved)
            OnFieldMoved(l, t, w, h);
    };
    resize(m_page.width(), m_page.height());
    fieldsReplaced();
}

TFaxPanel::~TFaxPanel()
{
    m_page.setView(nullptr);
    m_page.OnSelectionChange = nullptr;
    m_page.OnFieldMoved = nullptr;
}

TBaseField *TFaxPanel::widgetOf(const design::Field &field) const
{
    const auto it = m_widgets.find(&field);
    return it == m_widgets.end() ? nullptr : it->second;
}

TBaseField *TFaxPanel::AddTextField()
{
    return widgetOf(m_page.AddTextField());
}

TBaseField *TFaxPanel::AddImageField()
{
    return widgetOf(m_page.AddImageField());
}

TBaseField *TFaxPanel::SelectedField() const
{
    const design::Field *f = m_page.SelectedField();
    return f ? widgetOf(*f) : nullptr;
}

void TFaxPanel::fieldAdded(design::Field &f)
{
    TBaseField *w = f.isText() ? static_cast<TBaseField *>(new TTextField(f, *this))
                               : static_cast<TBaseField *>(new TImageField(f, *this));
    m_widgets[&f] = w;
    w->syncBounds();
    w->syncContent();
    w->show();
    w->syncSelection();
}

void TFaxPanel::fieldRemoved(design::Field &f)
{
    const auto it = m_widgets.find(&f);
    if (it == m_widgets.end())
        return;
    if (m_cursorField == it->second)
        m_cursorField = nullptr;
    // Deleted later: the removal may come from inside one of the field's own handlers.
    it->second->hide();
    for (TStretchHandle *g : it->second->Grips())
        g->hide();
    it->second->deleteLater();
    m_widgets.erase(it);
}

void TFaxPanel::fieldsReplaced()
{
    for (auto &[field, widget] : m_widgets) {
        widget->hide();
        for (TStretchHandle *g : widget->Grips())
            g->hide();
        widget->deleteLater();
    }
    m_widgets.clear();
    m_cursorField = nullptr;
    for (const auto &f : m_page.Fields())
        fieldAdded(*f);
}

void TFaxPanel::fieldBoundsChanged(design::Field &f)
{
    if (TBaseField *w = widgetOf(f))
        w->syncBounds();
}

void TFaxPanel::fieldSelectionChanged(design::Field &f)
{
    if (TBaseField *w = widgetOf(f))
        w->syncSelection();
}

void TFaxPanel::fieldContentChanged(design::Field &f)
{
    if (TBaseField *w = widgetOf(f))
        w->syncContent();
}

void TFaxPanel::pageChanged()
{
    resize(m_page.width(), m_page.height());
    update();
}

void TFaxPanel::editModeChanged()
{
    for (auto &[field, widget] : m_widgets)
        if (field->Selected && field->isText())
            widget->syncEditMode();
}

void TFaxPanel::focusTextBox(design::Field &f)
{
    if (TBaseField *w = widgetOf(f))
        w->takeFocus();
}

void TFaxPanel::cursorChanged(int gripMode)
{
    const Qt::CursorShape shape = TStretchHandle::cursorFor(gripMode);
    setCursor(shape);
    if (m_cursorField) {
        m_cursorField->setCursor(shape);
        if (auto *text = qobject_cast<TTextField *>(m_cursorField))
            text->TextBox()->viewport()->setCursor(m_page.EditMode() ? Qt::IBeamCursor : shape);
    }
}

void TFaxPanel::processPendingEvents()
{
    // The moved field repaints before the next move is handled. User input waits its
    // turn: a key or click handled in here could delete the field being dragged.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFaxPanel::paintEvent(QPaintEvent *event)
{
    if (!m_page.ShowGrid())
        return;
    QPainter p(this);
    p.setPen(Qt::black);
    const QRect r = event->rect() & rect();
    const int gx = m_page.GridX(), gy = m_page.GridY();
    // Only the grid points inside the part being repainted.
    const int i0 = std::max(0, (r.left() - 1 + gx - 1) / gx), i1 = (r.right() - 1) / gx;
    const int j0 = std::max(0, (r.top() - 1 + gy - 1) / gy), j1 = (r.bottom() - 1) / gy;
    QList<QPoint> points;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            points << QPoint(1 + i * gx, 1 + j * gy);
    p.drawPoints(points.constData(), int(points.size()));
}

void TFaxPanel::mousePressEvent(QMouseEvent *event)
{
    guarded([&] { m_page.pageMousePress(designButton(event->button()), event->position().toPoint()); });
}

void TFaxPanel::mouseMoveEvent(QMouseEvent *)
{
    guarded([&] { m_page.pageMouseMove(); });
}

void TFaxPanel::mouseReleaseEvent(QMouseEvent *event)
{
    guarded([&] { m_page.pageMouseRelease(designButton(event->button()), event->position().toPoint()); });
}

} // namespace tollvane::fax::ui
