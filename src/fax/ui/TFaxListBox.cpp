#include "fax/ui/TFaxListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tollvane::fax::ui {

TFaxListBox::TFaxListBox(QWidget *parent) : QListWidget(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &TFaxListBox::reportPending);
}

void TFaxListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A held Enter opens the entry once.
        if (!event->isAutoRepeat() && currentRow() >= 0)
            emit entryEntered(currentRow());
        event->accept();
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() == before || currentRow() < 0)
        return;
    m_pending = true;
    if (event->isAutoRepeat())
        m_settle.start(); // still moving: wait for where the key stops
    else
        reportPending();
}

void TFaxListBox::keyReleaseEvent(QKeyEvent *event)
{
    QListWidget::keyReleaseEvent(event);
    // The repeats of a held key come as release and press pairs marked as repeats; the
    // real release is the last one.
    if (!event->isAutoRepeat())
        reportPending();
}

void TFaxListBox::mousePressEvent(QMouseEvent *event)
{
    // The click that follows opens its own entry; the keyboard's is no longer wanted.
    m_settle.stop();
    m_pending = false;
    QListWidget::mousePressEvent(event);
}

void TFaxListBox::focusInEvent(QFocusEvent *event)
{
    // Qt makes the first entry current when the focus arrives on a list with none, without
    // showing or selecting it; the first Down would then skip it. Nothing is chosen until
    // the user chooses: the first Down chooses the first entry.
    const bool none = currentRow() < 0;
    QListWidget::focusInEvent(event);
    if (none && currentRow() >= 0)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TFaxListBox::reportPending()
{
    m_settle.stop();
    if (!m_pending)
        return;
    m_pending = false;
    if (currentRow() >= 0)
        emit keyChose(currentRow());
}

} // namespace tollvane::fax::ui
