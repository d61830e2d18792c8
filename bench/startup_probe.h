#pragma once

// Shared by the two start-up probes: once the window is on the screen, print "shown";
// 200 ms later print the resident memory in KiB and quit. The benchmark times the child
// from its start to the first line.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace probe {

inline long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class ExposeWatcher : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && !m_done) {
            m_done = true;
            // The window is on the screen: say so at once. The memory is taken a moment
            // later, once what the program does right after showing (making its hidden
            // windows) is done too.
            std::printf("shown\n");
            std::fflush(stdout);
            // For profiling the start alone: end here.
            if (qEnvironmentVariableIsSet("STARTUP_PROBE_EXIT_AT_SHOWN"))
                std::_Exit(0);
            QTimer::singleShot(200, qApp, [] {
                std::printf("%ld\n", residentKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

inline void reportWhenExposed(QWidget *window)
{
    window->winId(); // a native window, so its window handle gets the expose event
    window->windowHandle()->installEventFilter(new ExposeWatcher);
}

} // namespace probe
