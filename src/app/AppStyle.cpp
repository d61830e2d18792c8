#include "app/AppStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>

namespace tollvane::app {
namespace {

// Two chevrons pointing right (horizontal toolbar) or down, in the text colour.
QIcon overflowArrows(bool down, const QColor &color)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        if (down) {
            p.translate(16, 0);
            p.rotate(90);
        }
        p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (qreal x : {4.0, 8.5}) {
            const QPointF chevron[] = {{x, 4.5}, {x + 3.5, 8.0}, {x, 11.5}};
            p.drawPolyline(chevron, 3);
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

class AppStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return overflowArrows(which == SP_ToolBarVerticalExtensionButton,
                                  QApplication::palette().color(QPalette::ButtonText));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void installAppStyle()
{
    if (dynamic_cast<AppStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle);
}

} // namespace tollvane::app
