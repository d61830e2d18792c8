#pragma once

#include <QFrame>

namespace tollvane::fax::ui {

// A ruler along the page, in inches or millimetres, with the selection's extent marked
// and its start shifted by the page's scroll position.
class TRuler : public QFrame {
    Q_OBJECT
public:
    explicit TRuler(bool horizontal, QWidget *parent = nullptr);

    bool Horizontal() const { return m_horizontal; }
    bool Metric() const { return m_metric; }
    int LengthPixels() const { return m_lengthPixels; }
    double LengthInches() const { return m_lengthInches; }
    int Offset() const { return m_offset; }
    int MarkStart() const { return m_markStart; }
    int MarkEnd() const { return m_markEnd; }

    void SetLengthPixels(int n);    // ignored for 0
    void SetLengthInches(double x); // ignored for 0 or an unchanged value
    void SetMetric(bool on);
    void SetHorizontal(bool on);
    void SetOffset(int n);
    void SetMarks(int a, int b); // values below -1 become -1

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_horizontal;
    bool m_metric = false;
    int m_lengthPixels;
    double m_lengthInches;
    int m_offset = 0;
    int m_markStart = -1, m_markEnd = -1;
};

} // namespace tollvane::fax::ui
