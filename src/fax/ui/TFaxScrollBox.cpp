#include "fax/ui/TFaxScrollBox.h"

#include <QScrollBar>

namespace tollvane::fax::ui {

TFaxScrollBox::TFaxScrollBox(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FaxScrollBox"));
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto scrolled = [this] {
        if (OnScroll)
            OnScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
}

void TFaxScrollBox::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (OnResize)
        OnResize();
}

} // namespace tollvane::fax::ui
