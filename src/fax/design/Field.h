#pragma once

#include "fax/design/FontRecord.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

// One field of a page design, without its widgets: a text field (a text in a font, laid
// out in the field's width) or an image field (a picture stretched over the field).
namespace tollvane::fax::design {

// The eight grips, in the order they are made.
inline constexpr std::array<int, 8> kGripOrder{9, 5, 6, 2, 8, 4, 7, 3};
inline constexpr int kGripSize = 5;

enum class FieldKind { Text, Image };

class Field {
public:
    explicit Field(FieldKind kind);

    FieldKind kind() const { return m_kind; }
    bool isText() const { return m_kind == FieldKind::Text; }

    int left = 0, top = 0, width = 0, height = 0;
    bool Selected = false;
    int GripMode = 0; // 0 none, 1 move, 2-9 the grip being dragged

    // Text fields.
    FontRecord font = FontRecord::defaultTextFont();
    QString text; // lines separated by '\n'
    // Image fields: null when there is no picture.
    QImage picture;

    QRect bounds() const { return {left, top, width, height}; }
    void setBounds(int l, int t, int w, int h);

    // The font's character height plus its external leading.
    int LineHeight() const;
    // The text as the text box lays it out: its lines broken at the field's width.
    QStringList layoutLines() const;
    // The wrap width of the text box: the field's width less the box's inner margin.
    int wrapWidth() const;

    // Where grip `code` sits for this field's bounds.
    QRect gripRect(int code) const;

private:
    FieldKind m_kind;
};

// Inner margin of a text box on each side, in pixels.
inline constexpr int kTextBoxMargin = 2;

} // namespace tollvane::fax::design
