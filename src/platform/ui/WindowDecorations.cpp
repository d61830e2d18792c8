#include "platform/ui/WindowDecorations.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tollvane::ui {
namespace {

// The Motif window manager hints (five 32-bit values) as Motif's MwmUtil.h lays them out.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;

void writeTitleOnlyHints(QWidget *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *c = x11->connection();
    const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return;
    const std::uint32_t hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove, kDecorBorder | kDecorTitle,
                                    0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom, atom->atom, 32, 5,
                        hints);
    xcb_flush(c);
    std::free(atom);
}

class TitleBarOnly : public QObject {
public:
    explicit TitleBarOnly(QWidget *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt writes its own hints when it maps the window: ours follow in the next turn
        // of the event loop, and the window manager applies them as they change.
        if (watched == m_window && event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { writeTitleOnlyHints(m_window); });
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void showTitleBarOnly(QWidget *window)
{
    window->installEventFilter(new TitleBarOnly(window));
}

} // namespace tollvane::ui
