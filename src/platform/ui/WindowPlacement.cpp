#include "platform/ui/WindowPlacement.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tollvane::ui {
namespace {

class Placement : public QObject {
public:
    Placement(QWidget *window, QWidget *owner) : QObject(window), m_window(window), m_owner(owner) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous() && !m_placed) {
            m_placed = true;
            centre();
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // A dialog centres itself over its parent at every showing unless it counts
            // as moved: it keeps its place instead.
            if (qobject_cast<QDialog *>(m_window))
                m_window->setAttribute(Qt::WA_Moved, true);
        }
        return false;
    }

private:
    void centre()
    {
        QRect area;
        if (QWidget *owner = m_owner ? m_owner->window() : nullptr; owner && owner->isVisible())
            area = owner->frameGeometry();
        else if (QScreen *screen = m_window->screen())
            area = screen->availableGeometry();
        if (area.isEmpty())
            return;
        // Not mapped yet, the window has no frame: its client area is centred.
        m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }

    QWidget *m_window;
    QPointer<QWidget> m_owner;
    bool m_placed = false;
};

class Transient : public QObject {
public:
    Transient(QWidget *window, QWidget *owner) : QObject(window), m_window(window), m_owner(owner) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The show event comes before the window is mapped: the window manager learns
        // whose window it is before it places it.
        if (watched == m_window && event->type() == QEvent::Show && m_owner) {
            QWidget *owner = m_owner->window();
            owner->winId();
            if (QWindow *handle = m_window->windowHandle())
                handle->setTransientParent(owner->windowHandle());
        }
        return false;
    }

private:
    QWidget *m_window;
    QPointer<QWidget> m_owner;
};

} // namespace

void centreOnFirstShow(QWidget *window, QWidget *owner)
{
    window->installEventFilter(new Placement(window, owner));
}

void stayAboveOwner(QWidget *window, QWidget *owner)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if ((flags & Qt::WindowType_Mask) == Qt::Window) {
        Qt::WindowFlags hints = flags & ~Qt::WindowType_Mask;
        if (!(hints & Qt::CustomizeWindowHint))
            hints |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        window->setWindowFlags(hints | Qt::Dialog);
    }
    window->installEventFilter(new Transient(window, owner));
}

} // namespace tollvane::ui
