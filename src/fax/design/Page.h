#pragma once

#include "fax/design/Field.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// The page of a design without its widgets: the fields in creation order, the grid and
// its snapping, the mouse handling that moves and resizes fields, and the drawing of the
// page. The page's widgets (TFaxPanel and its fields) show this state and hand the
// page their mouse events; they learn of changes through PageView.
namespace tollvane::fax::design {

enum class MouseButton { Left, Right, Middle };

// What the widgets over a page do when the page changes. Every call comes after the
// change. The default does nothing, so the page also runs without widgets.
class PageView {
public:
    virtual ~PageView() = default;
    virtual void fieldAdded(Field &) {}
    virtual void fieldRemoved(Field &) {}
    virtual void fieldsReplaced() {}
    virtual void fieldBoundsChanged(Field &) {}
    virtual void fieldSelectionChanged(Field &) {}
    virtual void fieldContentChanged(Field &) {}
    virtual void pageChanged() {} // size, grid, or grid shown
    virtual void editModeChanged() {}
    virtual void focusTextBox(Field &) {}
    virtual void cursorChanged(int /*gripMode*/) {}
    // Lets pending events run (the repaint of a dragged field).
    virtual void processPendingEvents() {}
};

class Page {
public:
    Page();
    ~Page();
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    void setView(PageView *view) { m_view = view ? view : &m_noView; }

    // The fields in creation order; later fields draw over earlier ones.
    const std::vector<std::unique_ptr<Field>> &Fields() const { return m_fields; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // A new size; the fields stretch with the page.
    void setPageSize(int width, int height);

    int GridX() const { return m_gridX; }
    int GridY() const { return m_gridY; }
    int GridRight() const { return m_gridRight; }
    int GridBottom() const { return m_gridBottom; }
    bool ShowGrid() const { return m_showGrid; }
    bool SnapToGrid() const { return m_snapToGrid; }
    bool EditMode() const { return m_editMode; }
    double PageWidthInches() const { return m_widthInches; }
    double PageHeightInches() const { return m_heightInches; }
    double PixelsPerInchX() const { return m_ppiX; }
    double PixelsPerInchY() const { return m_ppiY; }
    QPoint LastPoint;
    bool Dragging = false;

    // Substituted into texts when the page is drawn; nothing assigns them yet.
    int CoverPageCount = 0;
    int CoverPageNumber = 0;
    QString CoverFrom, CoverRecipient, CoverSubject, CoverStationId;

    std::function<void(bool selected)> OnSelectionChange;
    std::function<void(int left, int top, int width, int height)> OnFieldMoved;
    // The rulers' marks of the selection; -1 values clear them.
    std::function<void(int left, int top, int width, int height)> OnShowOnRulers;

    Field &AddTextField();
    Field &AddImageField();
    void DeleteSelected();
    void CenterSelected(bool horizontal);
    Field *SelectedField() const; // the last selected field
    bool AnySelected() const;
    void DeselectAll();
    void Select(Field &field, bool on);

    void SetGridX(int n);
    void SetGridY(int n);
    void SetSnapToGrid(bool on);
    void SetShowGrid(bool on);
    void SetEditMode(bool on);
    void SetPageWidthInches(double inches);
    void SetPageHeightInches(double inches);
    double ToInchesX(int pixels) const;
    double ToInchesY(int pixels) const;
    double PrintScale() const;
    void ReportSelection();

    int SnapX(int x) const;
    int SnapY(int y) const;
    int SnapWidth(int left, int w) const;
    int SnapHeight(int top, int h) const;

    // A text field's new font: its height follows the number of lines.
    void applyFont(Field &field, const FontRecord &font);
    // A text field's new text (the field keeps its size).
    void setText(Field &field, const QString &text);
    // An image field's new picture.
    void setPicture(Field &field, const QImage &picture);
    // A field's bounds as read from a file.
    void placeField(Field &field, int left, int top, int width, int height);
    // Frees every field.
    void clearFields();

    // Mouse events of a field (`grip` is the code of the grip they came from, 0 for
    // the field itself) and of the bare page, in page coordinates.
    void fieldMousePress(Field &field, MouseButton button, bool doubleClick, QPoint at);
    void fieldMouseMove(Field &field, int grip, bool leftDown, QPoint at);
    void fieldMouseRelease(Field &field, MouseButton button, QPoint at);
    void pageMousePress(MouseButton button, QPoint at);
    void pageMouseMove();
    void pageMouseRelease(MouseButton button, QPoint at);

    // Draws every field onto `painter` at PrintScale (the generation image).
    void DrawPage(QPainter &painter) const;

private:
    Field &addField(std::unique_ptr<Field> field);
    void fieldMoved(Field &field);
    void showOnRulers(const Field *field);
    void setFieldBounds(Field &field, int left, int top, int width, int height);
    void snapField(Field &field);
    void snapAllFields();
    // A new spacing of one axis (m_gridX or m_gridY): fields that snap are put on it.
    void setGridSpacing(int &spacing, int n);
    void recomputeGrid();
    void recomputePixelsPerInch();
    void drag(Field &field, QPoint at);
    void dragMove(Field &field, QPoint at);
    void dragResize(Field &field, QPoint at);

    PageView m_noView;
    PageView *m_view = &m_noView;
    std::vector<std::unique_ptr<Field>> m_fields;
    int m_width = 600;
    int m_height = 776;
    int m_gridX = 20, m_gridY = 20;
    int m_gridRight = 0, m_gridBottom = 0;
    bool m_showGrid = false;
    bool m_snapToGrid = false;
    bool m_editMode = false;
    double m_widthInches = 0, m_heightInches = 0;
    double m_ppiX = 0, m_ppiY = 0;
    bool m_inDrag = false;
};

} // namespace tollvane::fax::design
