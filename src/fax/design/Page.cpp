#include "fax/design/Page.h"

#include "fax/design/Rounding.h"

#include <algorithm>

namespace tollvane::fax::design {

Page::Page()
{
    recomputeGrid();
}

Page::~Page() = default;

// ---- grid and snapping

void Page::recomputeGrid()
{
    m_gridRight = m_gridX * ((m_width - 1) / m_gridX) + 1;
    m_gridBottom = m_gridY * ((m_height - 1) / m_gridY) + 1;
}

int Page::SnapX(int x) const
{
    if (!m_snapToGrid)
        return x;
    if (x <= 0)
        return 1;
    if (x > m_gridRight)
        return m_gridRight;
    return m_gridX * roundEven(double(x - 1) / m_gridX) + 1;
}

int Page::SnapY(int y) const
{
    if (!m_snapToGrid)
        return y;
    if (y <= 0)
        return 1;
    if (y > m_gridBottom)
        return m_gridBottom;
    return m_gridY * roundEven(double(y - 1) / m_gridY) + 1;
}

int Page::SnapWidth(int left, int w) const
{
    if (!m_snapToGrid)
        return w;
    if (w < 0)
        return 0;
    if (left + w > m_gridRight)
        return m_gridRight - left;
    return m_gridX * roundEven(double(w) / m_gridX) + 1;
}

int Page::SnapHeight(int top, int h) const
{
    if (!m_snapToGrid)
        return h;
    if (h < 0)
        return 0;
    if (top + h > m_gridBottom)
        return m_gridBottom - top;
    return m_gridY * roundEven(double(h) / m_gridY) + 1;
}

void Page::snapField(Field &f)
{
    const int left = SnapX(f.left);
    const int top = SnapY(f.top);
    setFieldBounds(f, left, top, SnapWidth(left, f.width), SnapHeight(top, f.height));
}

void Page::snapAllFields()
{
    for (auto &f : m_fields)
        snapField(*f);
}

void Page::SetGridX(int n)
{
    setGridSpacing(m_gridX, n);
}

void Page::SetGridY(int n)
{
    setGridSpacing(m_gridY, n);
}

void Page::setGridSpacing(int &spacing, int n)
{
    if (n <= 0 || n == spacing)
        return;
    spacing = n;
    recomputeGrid();
    if (m_snapToGrid)
        snapAllFields();
    if (m_showGrid)
        m_view->pageChanged();
}

void Page::SetSnapToGrid(bool on)
{
    m_snapToGrid = on;
    if (on)
        snapAllFields();
}

void Page::SetShowGrid(bool on)
{
    if (on == m_showGrid)
        return;
    m_showGrid = on;
    m_view->pageChanged();
}

void Page::SetEditMode(bool on)
{
    m_editMode = on;
    m_view->editModeChanged();
}

// ---- page size and units

void Page::recomputePixelsPerInch()
{
    m_ppiX = m_widthInches == 0 ? 0 : m_width / m_widthInches;
    m_ppiY = m_heightInches == 0 ? 0 : m_height / m_heightInches;
}

void Page::setPageSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == m_width && height == m_height)
        return;
    const int oldWidth = m_width, oldHeight = m_height;
    m_width = width;
    m_height = height;
    recomputeGrid();
    recomputePixelsPerInch();
    const double sx = oldWidth > 0 ? double(width) / oldWidth : 1.0;
    const double sy = oldHeight > 0 ? double(height) / oldHeight : 1.0;
    for (auto &f : m_fields) {
        setFieldBounds(*f, roundEven(f->left * sx), roundEven(f->top * sy), roundEven(f->width * sx),
                       roundEven(f->height * sy));
        if (m_snapToGrid)
            snapField(*f);
    }
    m_view->pageChanged();
    for (auto &f : m_fields)
        if (f->Selected)
            fieldMoved(*f);
}

void Page::SetPageWidthInches(double inches)
{
    m_widthInches = inches;
    recomputePixelsPerInch();
}

void Page::SetPageHeightInches(double inches)
{
    m_heightInches = inches;
    recomputePixelsPerInch();
}

double Page::ToInchesX(int pixels) const
{
    return m_ppiX == 0 ? 0 : pixels / m_ppiX;
}

double Page::ToInchesY(int pixels) const
{
    return m_ppiY == 0 ? 0 : pixels / m_ppiY;
}

double Page::PrintScale() const
{
    return m_width == 0 ? 0 : 854.0 / m_width;
}

// ---- fields

void Page::setFieldBounds(Field &f, int left, int top, int width, int height)
{
    if (f.left == left && f.top == top && f.width == width && f.height == height)
        return;
    f.setBounds(left, top, width, height);
    m_view->fieldBoundsChanged(f);
}

void Page::placeField(Field &f, int left, int top, int width, int height)
{
    setFieldBounds(f, left, top, width, height);
}

void Page::fieldMoved(Field &f)
{
    if (OnFieldMoved)
        OnFieldMoved(f.left, f.top, f.width, f.height);
}

void Page::showOnRulers(const Field *f)
{
    if (!OnShowOnRulers)
        return;
    if (f)
        OnShowOnRulers(f->left, f->top, f->width, f->height);
    else
        OnShowOnRulers(-1, -1, -1, -1);
}

Field &Page::addField(std::unique_ptr<Field> field)
{
    Field &f = *field;
    DeselectAll();
    int left = std::clamp(LastPoint.x(), 0, std::max(0, m_width - f.width));
    int top = std::clamp(LastPoint.y(), 0, std::max(0, m_height - f.height));
    int width = f.width, height = f.height;
    if (m_snapToGrid) {
        left = SnapX(left);
        top = SnapY(top);
        width = SnapWidth(left, width);
        height = SnapHeight(top, height);
    }
    f.setBounds(left, top, width, height);
    f.Selected = true;
    m_fields.push_back(std::move(field));
    m_view->fieldAdded(f);
    if (f.isText())
        m_view->focusTextBox(f);
    if (OnSelectionChange)
        OnSelectionChange(true);
    fieldMoved(f);
    LastPoint += QPoint(5, 5);
    return f;
}

Field &Page::AddTextField()
{
    return addField(std::make_unique<Field>(FieldKind::Text));
}

Field &Page::AddImageField()
{
    return addField(std::make_unique<Field>(FieldKind::Image));
}

void Page::DeleteSelected()
{
    for (auto it = m_fields.begin(); it != m_fields.end();) {
        if ((*it)->Selected) {
            std::unique_ptr<Field> gone = std::move(*it);
            it = m_fields.erase(it);
            m_view->fieldRemoved(*gone);
        } else {
            ++it;
        }
    }
    showOnRulers(nullptr);
}

void Page::clearFields()
{
    m_fields.clear();
    m_view->fieldsReplaced();
}

void Page::CenterSelected(bool horizontal)
{
    Field *f = SelectedField();
    if (!f)
        return;
    if (horizontal)
        setFieldBounds(*f, SnapX(roundEven((m_width - f->width) / 2.0)), f->top, f->width, f->height);
    else
        setFieldBounds(*f, f->left, SnapY(roundEven((m_height - f->height) / 2.0)), f->width, f->height);
    fieldMoved(*f);
    showOnRulers(f);
}

Field *Page::SelectedField() const
{
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
        if ((*it)->Selected)
            return it->get();
    return nullptr;
}

bool Page::AnySelected() const
{
    return SelectedField() != nullptr;
}

void Page::Select(Field &f, bool on)
{
    if (f.Selected == on)
        return;
    f.Selected = on;
    m_view->fieldSelectionChanged(f);
}

void Page::DeselectAll()
{
    for (auto &f : m_fields)
        Select(*f, false);
}

void Page::ReportSelection()
{
    for (auto &f : m_fields)
        if (f->Selected) {
            fieldMoved(*f);
            return;
        }
}

void Page::applyFont(Field &f, const FontRecord &font)
{
    f.font = font;
    m_view->fieldContentChanged(f);
    const int lines = std::max<int>(int(f.layoutLines().size()), 1);
    int height = std::clamp(lines * f.LineHeight() + 4, 0, std::max(0, m_height - f.top));
    height = SnapHeight(f.top, height);
    setFieldBounds(f, f.left, f.top, f.width, height);
    if (f.Selected) {
        fieldMoved(f);
        showOnRulers(&f);
    }
}

void Page::setText(Field &f, const QString &text)
{
    f.text = text;
    m_view->fieldContentChanged(f);
}

void Page::setPicture(Field &f, const QImage &picture)
{
    f.picture = picture;
    m_view->fieldContentChanged(f);
}

// ---- mouse

void Page::fieldMousePress(Field &, MouseButton button, bool doubleClick, QPoint at)
{
    LastPoint = at;
    if (button == MouseButton::Left && !doubleClick)
        Dragging = true;
}

void Page::fieldMouseMove(Field &f, int grip, bool leftDown, QPoint at)
{
    if (grip != 0) {
        if (!leftDown)
            f.GripMode = grip;
    } else {
        f.GripMode = 1;
    }
    if (Dragging && leftDown && !m_inDrag) {
        m_inDrag = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_inDrag};
        drag(f, at);
        m_view->processPendingEvents();
        if (f.Selected) {
            fieldMoved(f);
            showOnRulers(&f);
        }
    }
    m_view->cursorChanged(f.GripMode);
}

void Page::fieldMouseRelease(Field &f, MouseButton button, QPoint at)
{
    if (button == MouseButton::Left) {
        DeselectAll();
        Dragging = false;
        Select(f, true);
        showOnRulers(&f);
        if (OnSelectionChange)
            OnSelectionChange(true);
        fieldMoved(f);
    } else if (button == MouseButton::Right) {
        LastPoint = at;
    }
}

void Page::pageMousePress(MouseButton, QPoint at)
{
    LastPoint = at;
}

void Page::pageMouseMove()
{
    m_view->cursorChanged(0);
}

void Page::pageMouseRelease(MouseButton button, QPoint at)
{
    if (button == MouseButton::Left) {
        DeselectAll();
        showOnRulers(nullptr);
        if (OnSelectionChange)
            OnSelectionChange(false);
    } else if (button == MouseButton::Right) {
        LastPoint = at;
    }
}

// ---- dragging

void Page::drag(Field &f, QPoint at)
{
    if (f.GripMode == 1)
        dragMove(f, at);
    else if (f.GripMode >= 2 && f.GripMode <= 9)
        dragResize(f, at);
}

void Page::dragMove(Field &f, QPoint at)
{
    if (f.isText() && m_editMode)
        return; // the text box takes the mouse for selecting text
    const QPoint p(std::clamp(at.x(), 0, m_width), std::clamp(at.y(), 0, m_height));
    int left = p.x() + f.left - LastPoint.x();
    int top = p.y() + f.top - LastPoint.y();
    left = std::clamp(left, 0, std::max(0, m_width - f.width));
    top = std::clamp(top, 0, std::max(0, m_height - f.height));
    if (m_snapToGrid) {
        left = SnapX(left);
        top = SnapY(top);
        if (m_gridRight < f.width + left - 1)
            left -= m_gridX;
        if (m_gridBottom < f.height + top - 1)
            top -= m_gridY;
    }
    const QPoint moved(left - f.left, top - f.top);
    setFieldBounds(f, left, top, f.width, f.height);
    LastPoint += moved;
}

namespace {
bool movesLeft(int mode)
{
    return mode == 3 || mode == 7 || mode == 9;
}
bool movesRight(int mode)
{
    return mode == 2 || mode == 6 || mode == 8;
}
bool movesTop(int mode)
{
    return mode == 5 || mode == 6 || mode == 9;
}
bool movesBottom(int mode)
{
    return mode == 4 || mode == 7 || mode == 8;
}

// The grip that takes over when the field turns over: the opposite one across the
// edge that met its counterpart.
int handOver(int mode, bool widthGone, bool heightGone)
{
    struct Row {
        int width, widthAndHeight, height;
    };
    static const Row table[10] = {{},        {},        {3, 3, 2}, {2, 2, 3}, {4, 5, 5},
                                  {5, 4, 4}, {9, 7, 8}, {8, 6, 9}, {7, 9, 6}, {6, 8, 7}};
    const bool horizontal = movesLeft(mode) || movesRight(mode);
    const bool vertical = movesTop(mode) || movesBottom(mode);
    widthGone = widthGone && horizontal;
    heightGone = heightGone && vertical;
    if (widthGone)
        return heightGone ? table[mode].widthAndHeight : table[mode].width;
    if (heightGone)
        return table[mode].height;
    return mode;
}
} // namespace

void Page::dragResize(Field &f, QPoint at)
{
    const int mode = f.GripMode;
    const int x = std::clamp(at.x(), 0, m_width);
    const int y = std::clamp(at.y(), 0, m_height);
    int left = f.left, top = f.top, width = f.width, height = f.height;
    if (movesLeft(mode)) {
        const int right = left + width;
        left = SnapX(x);
        width = SnapWidth(left, right - left);
    } else if (movesRight(mode)) {
        width = SnapWidth(left, x - left);
    }
    if (movesTop(mode)) {
        const int bottom = top + height;
        top = SnapY(y);
        height = SnapHeight(top, bottom - top);
    } else if (movesBottom(mode)) {
        height = SnapHeight(top, y - top);
    }
    const bool widthGone = width <= 1;
    const bool heightGone = height <= 1;
    f.GripMode = handOver(mode, widthGone, heightGone);
    // A field that turned over keeps one pixel, from which the other grip pulls it open.
    if (widthGone) {
        if (movesLeft(mode))
            left = f.left + f.width - 1;
        width = 1;
    }
    if (heightGone) {
        if (movesTop(mode))
            top = f.top + f.height - 1;
        height = 1;
    }
    setFieldBounds(f, left, top, width, height);
}

} // namespace tollvane::fax::design
