#include "fax/ui/TRuler.h"

#include "fax/design/RulerScale.h"

#include <QPainter>

namespace tollvane::fax::ui {

TRuler::TRuler(bool horizontal, QWidget *parent)
    : QFrame(parent), m_horizontal(horizontal), m_lengthPixels(horizontal ? 600 : 900),
      m_lengthInches(horizontal ? 8.5 : 11.0)
{
    setObjectName(horizontal ? QStringLiteral("HorzRuler") : QStringLiteral("VertRuler"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Base));
    setPalette(pal);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(9);
    setFont(f);
    if (horizontal)
        setFixedHeight(16);
    else
        setFixedWidth(16);
}

void TRuler::SetLengthPixels(int n)
{
    if (n == 0)
        return;
    m_lengthPixels = n;
    update();
}

void TRuler::SetLengthInches(double x)
{
    if (x == 0 || x == m_lengthInches)
        return;
    m_lengthInches = x;
    update();
}

void TRuler::SetMetric(bool on)
{
    m_metric = on;
    update();
}

void TRuler::SetHorizontal(bool on)
{
    m_horizontal = on;
    update();
}

void TRuler::SetOffset(int n)
{
    m_offset = n;
    update();
}

void TRuler::SetMarks(int a, int b)
{
    m_markStart = a < -1 ? -1 : a;
    m_markEnd = b < -1 ? -1 : b;
    update();
}

void TRuler::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const auto ticks = design::rulerTicks({m_metric, m_lengthPixels, m_lengthInches, m_offset});
    // Offsets of the "+" and the numbers from their tick, as the inch and the centimetre
    // rulers place them (numbers of two digits start further back).
    const int plusBack = m_metric ? 2 : 3;
    for (const design::RulerTick &t : ticks) {
        const int x = t.position;
        switch (t.kind) {
        case design::RulerTick::Dot:
            if (m_horizontal)
                p.drawPoint(x, 8);
            else
                p.drawPoint(7, x);
            break;
        case design::RulerTick::Plus:
            if (m_horizontal)
                p.drawText(QRect(x - plusBack, 1, 12, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("+"));
            else
                p.drawText(QRect(4, x - 7, 12, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("+"));
            break;
        case design::RulerTick::Number: {
            const QString n = QString::number(t.number);
            if (m_horizontal) {
                const int back = n.size() > 1 ? (m_metric ? 5 : 7) : (m_metric ? 2 : 3);
                p.drawText(QRect(x - back, 1, 20, 14), Qt::AlignLeft | Qt::AlignTop, n);
            } else {
                p.drawText(QRect(n.size() > 1 ? 1 : 4, x - 6, 16, 14), Qt::AlignLeft | Qt::AlignTop, n);
            }
            break;
        }
        }
    }
    const QColor highlight = palette().color(QPalette::Highlight);
    for (const int mark : {m_markStart, m_markEnd}) {
        const int at = mark - m_offset;
        if (mark < 0 || at < 0)
            continue;
        if (m_horizontal)
            p.fillRect(at, 0, 2, height(), highlight);
        else
            p.fillRect(0, at, width(), 2, highlight);
    }
}

} // namespace tollvane::fax::ui
