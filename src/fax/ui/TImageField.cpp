#include "fax/ui/TImageField.h"

#include "fax/design/Picture.h"
#include "fax/ui/TFaxPanel.h"
#include "fax/ui/TStretchHandle.h"

#include <QPainter>

namespace tollvane::fax::ui {

TImageField::TImageField(design::Field &model, TFaxPanel &page) : TBaseField(model, page)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TImageField::paintEvent(QPaintEvent *event)
{
    TBaseField::paintEvent(event);
    if (model().picture.isNull())
        return;
    if (m_scaled.size() != size())
        m_scaled =
            QPixmap::fromImage(model().picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    QPainter(this).drawPixmap(0, 0, m_scaled);
}

void TImageField::LoadPicture()
{
    const QString path = page().dialogs.openPictureFile(this);
    if (path.isEmpty())
        return;
    // A picture that cannot be read throws here, and the field keeps the one it had.
    const QImage picture = design::loadPictureFile(path);
    page().page().setPicture(model(), picture);
    for (TStretchHandle *g : Grips())
        if (g->isVisible())
            g->raise();
}

} // namespace tollvane::fax::ui
