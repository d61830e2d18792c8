#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollvane"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tollvane"));
    window.show();
    return app.exec();
}
