#pragma once

#include "fax/design/Design.h"

#include <QFrame>

class QIODevice;

namespace tollvane::fax::ui {

class TFaxPanel;
class TFaxScrollBox;
class TRuler;

// The page designer: a ruler along the top, one along the left, and the page in a
// scroll box; the widgets over a design::Design. It fills its parent.
class TFaxDesigner : public QFrame {
    Q_OBJECT
public:
    explicit TFaxDesigner(QWidget *parent = nullptr);
    ~TFaxDesigner() override;

    design::Design &design() { return *m_design; }
    TFaxPanel *FaxPanel() const { return m_panel; }
    TRuler *HorzRuler() const { return m_horzRuler; }
    TRuler *VertRuler() const { return m_vertRuler; }
    TFaxScrollBox *ScrollBox() const { return m_scrollBox; }

    bool Untitled() const { return m_design->Untitled; }
    bool Metric() const { return m_design->Metric(); }
    int PageSizeIndex() const { return m_design->PageSizeIndex; }
    void SetPageSizeIndex(int i) { m_design->PageSizeIndex = std::uint8_t(i); }
    int PageWidthPixels() const { return m_design->PageWidthPixels(); }
    int PageHeightPixels() const { return m_design->PageHeightPixels(); }
    double PageWidthInches() const { return m_design->page().PageWidthInches(); }
    double PageHeightInches() const { return m_design->page().PageHeightInches(); }

    void SetPageWidthPixels(int n) { m_design->SetPageWidthPixels(n); }
    void SetPageHeightPixels(int n) { m_design->SetPageHeightPixels(n); }
    void SetPageWidthInches(double x) { m_design->SetPageWidthInches(x); }
    void SetPageHeightInches(double x) { m_design->SetPageHeightInches(x); }
    void SetMetric(bool on) { m_design->SetMetric(on); }
    void ShowSelectionOnRulers(int l, int t, int w, int h) { m_design->ShowSelectionOnRulers(l, t, w, h); }

    // Throws DesignError when the file cannot be written.
    void SaveDesign(QIODevice &out) { m_design->SaveDesign(out); }
    // False, after the version message, for a file of another version; the design stays.
    // A damaged file throws DesignError and leaves the design as it was too.
    bool LoadDesign(QIODevice &in);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncRulers();
    void layoutParts();

    std::unique_ptr<design::Design> m_design;
    TRuler *m_horzRuler;
    TRuler *m_vertRuler;
    TFaxScrollBox *m_scrollBox;
    TFaxPanel *m_panel;
};

} // namespace tollvane::fax::ui
