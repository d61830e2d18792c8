#pragma once

#include "fax/ui/TBaseField.h"

#include <QPixmap>

namespace tollvane::fax::ui {

// An image field: its picture stretched over the field; a double click chooses it.
class TImageField : public TBaseField {
    Q_OBJECT
public:
    TImageField(design::Field &model, TFaxPanel &page);

    void LoadPicture();
    void syncContent() override
    {
        m_scaled = QPixmap();
        update();
    }

protected:
    void doubleClicked() override { LoadPicture(); }
    void paintEvent(QPaintEvent *) override;

private:
    // The picture at the field's size: a drag repaints the field at every move, and
    // scaling a large picture each time would take longer than a frame.
    QPixmap m_scaled;
};

} // namespace tollvane::fax::ui
