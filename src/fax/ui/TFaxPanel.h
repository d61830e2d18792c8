#pragma once

#include "fax/design/Page.h"
#include "fax/ui/DesignDialogs.h"

#include <QWidget>

#include <functional>
#include <unordered_map>

namespace tollvane::fax::ui {

class TBaseField;

// The page: the widget over a design::Page, in the window colour, with its grid and one
// child widget per field. The page's operations are the model's; this widget keeps the
// fields' widgets in step with it and hands it the mouse.
class TFaxPanel : public QWidget, private design::PageView {
    Q_OBJECT
public:
    explicit TFaxPanel(design::Page &page, QWidget *parent = nullptr);
    ~TFaxPanel() override;

    design::Page &page() const { return m_page; }
    TBaseField *widgetOf(const design::Field &field) const;

    // The window's handlers.
    std::function<void(bool selected)> OnSelectionChange;
    std::function<void(int left, int top, int width, int height)> OnFieldMoved;

    DesignDialogs dialogs = DesignDialogs::standard();

    TBaseField *AddTextField();
    TBaseField *AddImageField();
    void DeleteSelected() { m_page.DeleteSelected(); }
    void CenterSelected(bool horizontal) { m_page.CenterSelected(horizontal); }
    TBaseField *SelectedField() const;
    bool AnySelected() const { return m_page.AnySelected(); }
    void DeselectAll() { m_page.DeselectAll(); }
    void SetGridX(int n) { m_page.SetGridX(n); }
    void SetGridY(int n) { m_page.SetGridY(n); }
    void SetSnapToGrid(bool on) { m_page.SetSnapToGrid(on); }
    void SetShowGrid(bool on) { m_page.SetShowGrid(on); }
    void SetEditMode(bool on) { m_page.SetEditMode(on); }
    void ReportSelection() { m_page.ReportSelection(); }
    double PrintScale() const { return m_page.PrintScale(); }
    double ToInchesX(int pixels) const { return m_page.ToInchesX(pixels); }
    double ToInchesY(int pixels) const { return m_page.ToInchesY(pixels); }

    // The field whose mouse event is being handled: its widgets show the grip cursor.
    void setCursorField(TBaseField *field) { m_cursorField = field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fieldAdded(design::Field &) override;
    void fieldRemoved(design::Field &) override;
    void fieldsReplaced() override;
    void fieldBoundsChanged(design::Field &) override;
    void fieldSelectionChanged(design::Field &) override;
    void fieldContentChanged(design::Field &) override;
    void pageChanged() override;
    void editModeChanged() override;
    void focusTextBox(design::Field &) override;
    void cursorChanged(int gripMode) override;
    void processPendingEvents() override;

    design::Page &m_page;
    std::unordered_map<const design::Field *, TBaseField *> m_widgets;
    TBaseField *m_cursorField = nullptr;
};

design::MouseButton designButton(Qt::MouseButton button);

} // namespace tollvane::fax::ui
