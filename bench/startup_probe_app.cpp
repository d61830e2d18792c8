// Start-up probe: the program's own start sequence, up to the main window being on
// screen. It then prints the milliseconds since the process began and its resident
// memory, and quits. The benchmark runs it as a child process.
#include "app/AppWindows.h"
#include "app/LineProviders.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "line/ui/TDeviceSelectionForm.h"
#include "platform/Allocator.h"
#include "platform/Fonts.h"
#include "platform/HomeFolder.h"

#include "startup_probe.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char **argv)
{
    tollvane::memory::keepFreedMemoryForReuse();
    tollvane::fonts::warmUpFontConfiguration();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollvane"));
    tollvane::fonts::installSubstitutions();
    tollvane::fonts::useUnhintedText();
    const QString home = argc > 1 ? QString::fromLocal8Bit(argv[argc - 1]) : QString();
    tollvane::home::prepare(home, tollvane::home::findShareFolder(QCoreApplication::applicationDirPath()));
    // As the program itself does: claim the home folder for this process, then the
    // line providers and the line chooser.
    tollvane::app::SingleInstance instance(QDir::currentPath());
    if (!instance.becomePrimary())
        return 1;
    tollvane::app::registerLineProviders();
    tollvane::line::installDeviceSelectionDialog();
    tollvane::app::AppWindows windows(tollvane::app::AppWindows::Creation::AfterMainShown);
    probe::reportWhenExposed(windows.mainfrm);
    windows.showMainWindow();
    return app.exec();
}
