#include "fax/design/Page.h"
#include "fax/design/PageText.h"
#include "fax/design/Rounding.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

namespace tollvane::fax::design {
namespace {

void drawText(const Field &f, QPainter &painter, double s, const QDate &date, const QTime &time,
              const CoverValues &cover)
{
    const QFont font = f.font.toFont(); // not scaled: the page's text keeps its pixel size
    painter.setFont(font);
    painter.setPen(f.font.colour());
    // Text is drawn on the page's white, covering what an earlier field drew beneath it.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const QFontMetrics fm(font);
    const int lineHeight = f.LineHeight();
    const QStringList lines = f.layoutLines();
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = replaceTags(lines[i], date, time, cover);
        const int x = roundEven(s * f.left);
        const int y = roundEven(s * (f.top + double(i) * lineHeight));
        painter.drawText(QPoint(x, y + fm.ascent()), text);
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

void drawImage(const Field &f, QPainter &painter, double s)
{
    if (f.picture.isNull())
        return;
    const int x1 = roundEven(s * f.left), y1 = roundEven(s * f.top);
    const int x2 = roundEven(s * (f.left + f.width)), y2 = roundEven(s * (f.top + f.height));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(x1, y1, x2 - x1, y2 - y1), f.picture);
}

} // namespace

void Page::DrawPage(QPainter &painter) const
{
    const double s = PrintScale();
    const QDateTime now = QDateTime::currentDateTime();
    const CoverValues cover{CoverPageCount, CoverPageNumber, CoverFrom,
                            CoverRecipient, CoverSubject,    CoverStationId};
    for (const auto &f : m_fields) {
        if (f->isText())
            drawText(*f, painter, s, now.date(), now.time(), cover);
        else
            drawImage(*f, painter, s);
    }
}

} // namespace tollvane::fax::design
