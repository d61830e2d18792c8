// The yardstick: an empty Qt main window of the same build, reported the same way.
#include "startup_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tollvane"));
    window.resize(828, 537);
    probe::reportWhenExposed(&window);
    window.show();
    return app.exec();
}
