#include "app/ToolbarIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace tollvane::app {
namespace {
constexpr int kSize = 32;

void handset(QPainter &p, const QColor &color, qreal angle)
{
    p.save();
    p.translate(16, 16);
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(-11, -6);
    path.cubicTo(-6, -11, 6, -11, 11, -6);
    path.lineTo(11, -1);
    path.lineTo(6, -1);
    path.lineTo(5, -5);
    path.cubicTo(2, -6, -2, -6, -5, -5);
    path.lineTo(-6, -1);
    path.lineTo(-11, -1);
    path.closeSubpath();
    p.setPen(QPen(color.darker(140), 1.2));
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
}

void document(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (qreal y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void draw(QPainter &p, ToolIcon which)
{
    switch (which) {
    case ToolIcon::StartCall:
        handset(p, QColor(40, 160, 60), 0);
        p.setPen(QPen(QColor(40, 160, 60), 2));
        p.drawArc(QRectF(9, 10, 14, 14), 200 * 16, 140 * 16);
        p.drawArc(QRectF(5, 8, 22, 22), 210 * 16, 120 * 16);
        break;
    case ToolIcon::HangUp:
        handset(p, QColor(200, 40, 40), 180);
        p.setPen(QPen(QColor(200, 40, 40), 3));
        p.drawLine(8, 8, 24, 24);
        break;
    case ToolIcon::RecordNow:
        p.setPen(QPen(QColor(120, 0, 0), 1.5));
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
        break;
    case ToolIcon::Settings: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 100, 120));
        p.translate(16, 16);
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-2.5, -13, 5, 6));
            p.rotate(45);
        }
        p.drawEllipse(QRectF(-9, -9, 18, 18));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(-4, -4, 8, 8));
        break;
    }
    case ToolIcon::Groups:
        p.setPen(QPen(QColor(150, 110, 20), 1.2));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(4, 9, 18, 13));
        p.drawRect(QRectF(10, 15, 18, 13));
        break;
    case ToolIcon::AddressBook:
        p.setPen(QPen(QColor(20, 60, 130), 1.2));
        p.setBrush(QColor(60, 110, 200));
        p.drawRoundedRect(QRectF(7, 4, 19, 25), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(11, 8, 11, 5));
        p.setPen(QPen(QColor(40, 40, 40), 2));
        for (int y = 8; y <= 24; y += 5)
            p.drawLine(5, y, 9, y);
        break;
    case ToolIcon::FaxMode:
        document(p, QRectF(9, 3, 14, 13));
        p.setPen(QPen(QColor(50, 50, 50), 1.2));
        p.setBrush(QColor(180, 180, 190));
        p.drawRoundedRect(QRectF(3, 14, 26, 14), 2, 2);
        p.setBrush(QColor(40, 160, 60));
        p.drawEllipse(QRectF(22, 18, 4, 4));
        break;
    case ToolIcon::MakeGreeting:
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(110, 110, 120));
        p.drawRoundedRect(QRectF(11, 3, 10, 17), 5, 5);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7, 8, 18, 16), 180 * 16, 180 * 16);
        p.drawLine(16, 24, 16, 28);
        p.drawLine(11, 28, 21, 28);
        break;
    case ToolIcon::VoiceFormat: {
        p.setPen(QPen(QColor(30, 110, 170), 2));
        QPainterPath wave;
        wave.moveTo(3, 16);
        for (int x = 3; x <= 29; ++x)
            wave.lineTo(x, 16 - 9 * std::sin((x - 3) * 0.55) * (1.0 - (x - 3) / 40.0));
        p.drawPath(wave);
        break;
    }
    case ToolIcon::PlayMessages:
        p.setPen(QPen(QColor(20, 90, 30), 1.2));
        p.setBrush(QColor(60, 170, 80));
        p.drawPolygon(QPolygonF({QPointF(9, 5), QPointF(26, 16), QPointF(9, 27)}));
        break;
    case ToolIcon::About:
        p.setPen(QPen(QColor(20, 60, 130), 1.5));
        p.setBrush(QColor(70, 130, 210));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 8, 4, 4));
        p.drawRect(QRectF(14, 14, 4, 10));
        break;
    case ToolIcon::Instructions: {
        document(p, QRectF(6, 3, 20, 26));
        // A question mark drawn as strokes: no font is needed to make the toolbar.
        p.setPen(QPen(QColor(200, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath mark;
        mark.moveTo(12, 12);
        mark.cubicTo(12, 6, 21, 6, 21, 11);
        mark.cubicTo(21, 15, 16, 15, 16, 19);
        p.drawPath(mark);
        p.drawPoint(QPointF(16, 23.5));
        break;
    }
    case ToolIcon::Exit:
        p.setPen(QPen(QColor(90, 60, 30), 1.5));
        p.setBrush(QColor(170, 120, 70));
        p.drawRect(QRectF(8, 3, 14, 26));
        p.setBrush(QColor(240, 200, 80));
        p.drawEllipse(QRectF(17, 15, 3, 3));
        p.setPen(QPen(QColor(200, 40, 40), 2.5));
        p.drawLine(24, 16, 30, 16);
        p.drawLine(27, 13, 30, 16);
        p.drawLine(27, 19, 30, 16);
        break;
    }
}

QPixmap render(ToolIcon which)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, which);
    painter.end();
    return pixmap;
}

// Draws its picture the first time it is painted, not when the toolbar is built: the
// window's size does not depend on it, so the drawing stays out of the start-up.
class ToolIconEngine : public QIconEngine {
public:
    explicit ToolIconEngine(ToolIcon which) : m_which(which) {}

    QIconEngine *clone() const override { return new ToolIconEngine(*this); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (m_normal.isNull())
            m_normal = render(m_which);
        QPixmap pm = size == m_normal.size()
                         ? m_normal
                         : m_normal.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return pm;
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, pm, &option);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    ToolIcon m_which;
    QPixmap m_normal;
};
} // namespace

QIcon toolbarIcon(ToolIcon which)
{
    return QIcon(new ToolIconEngine(which));
}

} // namespace tollvane::app
