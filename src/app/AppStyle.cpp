#include "app/AppStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolBar>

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

constexpr int kToolButtonTrim = 2;
constexpr int kRowPadding = 4; // pixels above and below a row's text, together // pixels off the width the button asks for its contents

class AppStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return overflowArrows(which == SP_ToolBarVerticalExtensionButton,
                                  QApplication::palette().color(QPalette::ButtonText));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    // Toolbar buttons a little narrower than the stock ones (the caption keeps a margin of
    // a few pixels): with the stock padding the main window's thirteen buttons need more
    // than its width, and the last of them, "退出程序", opened hidden behind the overflow
    // arrow.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        // Rows of lists and trees as high as a line of their font plus a little: the
        // Song face's glyphs fill its height, so rows only as high as them touch, and
        // grid lines cut into bold parentheses.
        if (type == CT_ItemViewItem && option)
            size.setHeight(qMax(size.height(), option->fontMetrics.lineSpacing() + kRowPadding));
        if (type == CT_ToolButton && widget && qobject_cast<const QToolBar *>(widget->parentWidget()))
            size.setWidth(qMin(size.width(), contents.width() - kToolButtonTrim));
        return size;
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
