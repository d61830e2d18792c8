#include "fax/FaxPrintLayout.h"

#include "fax/FaxFormat.h"
#include "platform/DateTimeFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tollvane::fax {

QString expandPrintTags(const QString &text, const PrintTagValues &values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != QLatin1Char('$')) {
            out += text[i++];
            continue;
        }
        qsizetype end = text.indexOf(QLatin1Char(' '), i);
        if (end < 0)
            end = text.size();
        const QStringView tag = QStringView(text).mid(i, end - i);
        if (tag == u"$F")
            out += values.fileName;
        else if (tag == u"$P")
            out += QString::number(values.page);
        else if (tag == u"$N")
            out += QString::number(values.pageCount);
        else if (tag == u"$D")
            out += datetime::shortDate(values.when.date());
        else if (tag == u"$T")
            out += datetime::longTime(values.when.time());
        i = end;
    }
    return out;
}

QRectF fitPageInto(QSize pixels, bool fine, const QRectF &area)
{
    if (pixels.isEmpty() || area.isEmpty())
        return {};
    const double inchesWide = pixels.width() / kHorizontalDpi;
    const double inchesHigh = pixels.height() / (fine ? kFineLpi : kStandardLpi);
    const double scale = std::min(area.width() / inchesWide, area.height() / inchesHigh);
    const QSizeF size(inchesWide * scale, inchesHigh * scale);
    return {area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height()};
}

void drawPrintedPage(QPainter &painter, const QRectF &printable, const PrintedPage &page, const QFont &font)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, painter.device());
    const double lineHeight = metrics.height();
    const double gap = lineHeight / 2;
    QRectF body = printable;
    if (!page.header.isEmpty()) {
        painter.drawText(QRectF(printable.left(), printable.top(), printable.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, page.header);
        body.setTop(body.top() + lineHeight + gap);
    }
    if (!page.footer.isEmpty()) {
        painter.drawText(
            QRectF(printable.left(), printable.bottom() - lineHeight, printable.width(), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, page.footer);
        body.setBottom(body.bottom() - lineHeight - gap);
    }
    if (!page.image.isNull()) {
        const int lineWidth = std::max(page.image.width(), page.wide ? kWideWidth : kStandardWidth);
        const QRectF sheet = fitPageInto(QSize(lineWidth, page.image.height()), page.fine, body);
        const double xScale = sheet.width() / lineWidth;
        const QRectF imageRect(sheet.left(), sheet.top(), page.image.width() * xScale, sheet.height());
        painter.drawImage(imageRect, page.image);
    }
    painter.restore();
}

} // namespace tollvane::fax
