#include "fax/design/Field.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace tollvane::fax::design {

Field::Field(FieldKind kind) : m_kind(kind)
{
    if (kind == FieldKind::Text) {
        width = 200;
        height = LineHeight() + 4;
    } else {
        width = 120;
        height = 120;
    }
}

void Field::setBounds(int l, int t, int w, int h)
{
    left = l;
    top = t;
    width = w;
    height = h;
}

int Field::LineHeight() const
{
    const QFontMetrics fm(font.toFont());
    return fm.height() + std::max(0, fm.leading());
}

int Field::wrapWidth() const
{
    return std::max(1, width - 2 * kTextBoxMargin);
}

QStringList Field::layoutLines() const
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QFont f = font.toFont();
    const qreal wrap = wrapWidth();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, f);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrap);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

QRect Field::gripRect(int code) const
{
    const int L = left, T = top, W = width, H = height;
    QPoint p;
    switch (code) {
    case 9:
        p = {L - 2, T - 2};
        break;
    case 5:
        p = {L + W / 2 - 2, T - 2};
        break;
    case 6:
        p = {L + W - 3, T - 2};
        break;
    case 2:
        p = {L + W - 3, T + H / 2 - 2};
        break;
    case 8:
        p = {L + W - 3, T + H - 3};
        break;
    case 4:
        p = {L + W / 2 - 2, T + H - 3};
        break;
    case 7:
        p = {L - 2, T + H - 3};
        break;
    case 3:
        p = {L - 2, T + H / 2 - 2};
        break;
    default:
        return {};
    }
    return {p, QSize(kGripSize, kGripSize)};
}

} // namespace tollvane::fax::design
