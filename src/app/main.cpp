#include "app/AppWindows.h"
#include "app/CallerIdWindow.h"
#include "app/DesktopFax.h"
#include "app/LineProviders.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "line/sim/ControlServer.h"
#include "line/ui/TDeviceSelectionForm.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/Allocator.h"
#include "platform/ErrorReport.h"
#include "platform/Fonts.h"
#include "platform/HomeFolder.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef TOLLVANE_VERSION
#define TOLLVANE_VERSION "0.0.0"
#endif

namespace {

const char kUsage[] =
    "Usage: tollvane [--home DIR] [tel:NUMBER | --dial NUMBER | FILE | --send-fax FILE --to NUMBER |\n"
    "                --receive-fax]\n"
    "\n"
    "Tollvane, a desktop telephone assistant: answering machine, dialling assistant,\n"
    "caller ID, contacts, call logs and fax.\n"
    "\n"
    "  --home DIR       keep all data in DIR (default: $XDG_DATA_HOME/tollvane,\n"
    "                   usually ~/.local/share/tollvane)\n"
    "  tel:NUMBER       a number to dial (from a tel: link)\n"
    "  --dial NUMBER    a number to dial\n"
    "  FILE             a fax page file (.fax) or a TIFF to show in the fax workspace\n"
    "                   (a TIFF is imported into the unsent box)\n"
    "  --send-fax FILE --to NUMBER\n"
    "                   send a fax page file or TIFF to NUMBER from the fax workspace\n"
    "  --receive-fax    be ready to receive a fax in the fax workspace\n"
    "  --version        print the version and exit\n"
    "  --help           print this help and exit\n";

// Qt's own options that take a value; QApplication reads and removes them.
bool isQtOptionWithValue(const char *a)
{
    for (const char *o :
         {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
          "-qwindowtitle", "-qwindowicon", "-style", "-stylesheet", "-display", "-geometry", "-session"})
        if (std::strcmp(a, o) == 0)
            return true;
    return false;
}

bool isQtFlag(const char *a)
{
    for (const char *o : {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"})
        if (std::strcmp(a, o) == 0)
            return true;
    return false;
}

struct Options {
    QString home;
    bool version = false;
    bool help = false;
    std::string error;
};

// Looks at the arguments before any display is opened. The numbers to dial (tel:NUMBER,
// --dial NUMBER) are let through untouched for the main window.
Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            o.version = true;
        } else if (std::strcmp(a, "--receive-fax") == 0) {
            // the fax workspace's
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            o.help = true;
        } else if (std::strcmp(a, "--home") == 0) {
            if (i + 1 >= argc) {
                o.error = "--home needs a folder";
                return o;
            }
            o.home = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(a, "--home=", 7) == 0) {
            o.home = QString::fromLocal8Bit(a + 7);
        } else if (std::strcmp(a, "--dial") == 0 || std::strcmp(a, "--send-fax") == 0 ||
                   std::strcmp(a, "--to") == 0) {
            if (i + 1 >= argc) {
                o.error = std::string(a) + " needs a value";
                return o;
            }
            ++i; // the main window's or the fax workspace's
        } else if (std::strncmp(a, "--dial=", 7) == 0 || std::strncmp(a, "tel:", 4) == 0) {
            // the main window's
        } else if (isQtOptionWithValue(a)) {
            ++i;
        } else if (isQtFlag(a)) {
        } else if (a[0] == '-' && a[1] != '\0') {
            o.error = std::string("unknown option ") + a;
            return o;
        }
        // Other plain arguments are left to the main window.
    }
    if (o.home.isEmpty() && o.error.empty())
        o.home = tollvane::home::defaultHomeFolder();
    return o;
}

// The backstop behind `guarded`: an exception that a handler let escape ends that
// handler only, never the event loop.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        bool handled = false;
        tollvane::guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace

int main(int argc, char **argv)
{
    tollvane::memory::keepFreedMemoryForReuse();
    const Options options = parse(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "tollvane: %s\nTry 'tollvane --help'.\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tollvane %s\n", TOLLVANE_VERSION);
        return 0;
    }

    tollvane::fonts::warmUpFontConfiguration();
    // Files named on the command line are relative to where the program was started,
    // not to the home folder it is about to work in.
    const QString startFolder = QDir::currentPath();
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLLVANE_VERSION));
    tollvane::setErrorReporter([](const QString &text) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("提示："), text);
    });
    // Qt's own texts (message box buttons, file dialogs) in the program's language.
    tollvane::ui::installQtChineseTranslations();
    tollvane::fonts::installSubstitutions();
    tollvane::fonts::useUnhintedText();

    try {
        const tollvane::home::Prepared home = tollvane::home::prepare(
            options.home, tollvane::home::findShareFolder(QCoreApplication::applicationDirPath()));
        if (!home.missing.isEmpty())
            std::fprintf(stderr, "tollvane: shipped files not found: %s\n",
                         home.missing.join(QStringLiteral(", ")).toLocal8Bit().constData());
    } catch (const tollvane::home::HomeFolderError &e) {
        tollvane::reportError(e.message());
        tollvane::fonts::awaitFontConfiguration(); // never leave while that thread reads
        return 1;
    }

    // One program per home folder: a later start hands its number (or just the wish
    // to see the window) to the running one and ends.
    const std::optional<QString> number = tollvane::app::numberFromArguments(QCoreApplication::arguments());
    const std::optional<tollvane::app::DesktopFaxRequest> fax =
        tollvane::app::faxRequestFromArguments(QCoreApplication::arguments(), startFolder);
    tollvane::app::SingleInstance instance(QDir::currentPath());
    if (!instance.becomePrimary()) {
        if (!instance.error().isEmpty()) {
            tollvane::reportError(instance.error());
            tollvane::fonts::awaitFontConfiguration();
            return 1;
        }
        tollvane::app::InstanceRequest request;
        request.number = number.value_or(QString());
        if (fax) {
            request.faxFile = fax->file;
            request.sendFax = fax->send;
            request.faxTo = fax->to;
            request.receiveFax = fax->receive;
        }
        const bool handed = instance.handOver(request);
        if (!handed)
            std::fprintf(stderr, "tollvane: another Tollvane runs in this home folder but does not answer\n");
        tollvane::fonts::awaitFontConfiguration();
        return handed ? 0 : 1;
    }

    tollvane::app::registerLineProviders();
    tollvane::line::installDeviceSelectionDialog();
    tollvane::app::AppWindows windows(tollvane::app::AppWindows::Creation::AfterMainShown);
    tollvane::app::Tmainfrm *mainfrm = windows.mainfrm;
    // A number is dialled as "回拔" dials it, in a turn of its own (start call waits).
    const auto dial = [mainfrm](const QString &n) {
        QTimer::singleShot(0, mainfrm, [mainfrm, n] { tollvane::guarded([&] { mainfrm->dialNumber(n); }); });
    };
    // A fax from the desktop is opened as the user would open it, in a turn of its own
    // (fax mode waits for the line).
    const auto openFax = [mainfrm, &windows](const tollvane::app::DesktopFaxRequest &r) {
        QTimer::singleShot(0, mainfrm, [mainfrm, &windows, r] {
            tollvane::guarded([&] {
                windows.createRemaining();
                if (auto *workspace = dynamic_cast<tollvane::fax::ui::Tfaxmainfrm *>(windows.faxmainfrm))
                    tollvane::app::openDesktopFax(*mainfrm, *workspace, r);
            });
        });
    };
    instance.setReceiver([mainfrm, dial, openFax](const tollvane::app::InstanceRequest &request) {
        if (mainfrm->isMinimized())
            mainfrm->showNormal();
        mainfrm->raise();
        mainfrm->activateWindow();
        if (!request.number.isEmpty())
            dial(request.number);
        if (!request.faxFile.isEmpty() || request.receiveFax)
            openFax({request.faxFile, request.sendFax, request.faxTo, request.receiveFax});
    });
    if (number && !number->isEmpty())
        QObject::connect(mainfrm, &tollvane::app::Tmainfrm::shownFirstTime, mainfrm,
                         [dial, n = *number] { dial(n); });
    if (fax)
        QObject::connect(mainfrm, &tollvane::app::Tmainfrm::shownFirstTime, mainfrm,
                         [openFax, f = *fax] { openFax(f); });
    // The call console's state beside the simulated exchange's in its status answer.
    tollvane::line::sim::setApplicationStatusSource([mainfrm, &windows] {
        QJsonObject app{{QStringLiteral("status"), mainfrm->status()},
                        {QStringLiteral("callMode"), mainfrm->CallMode},
                        {QStringLiteral("waitingForCall"), mainfrm->ApdTapiDevice1->WaitingForCall},
                        {QStringLiteral("callerNumber"), mainfrm->CallerNumber},
                        {QStringLiteral("keys"), mainfrm->Edit2->text()},
                        {QStringLiteral("history"), QJsonArray::fromStringList(mainfrm->statusHistory())}};
        if (auto *workspace = dynamic_cast<tollvane::fax::ui::Tfaxmainfrm *>(windows.faxmainfrm))
            app.insert(QStringLiteral("fax"),
                       QJsonObject{{QStringLiteral("visible"), workspace->isVisible()},
                                   {QStringLiteral("status"), workspace->status()},
                                   {QStringLiteral("lineTask"), workspace->LineTask},
                                   {QStringLiteral("history"),
                                    QJsonArray::fromStringList(workspace->statusHistory())}});
        if (auto *callid = dynamic_cast<tollvane::app::Tcallidfrm *>(windows.callidfrm))
            app.insert(QStringLiteral("callerIdWindow"),
                       QJsonObject{{QStringLiteral("visible"), callid->isVisible()},
                                   {QStringLiteral("name"), callid->Label3->text()},
                                   {QStringLiteral("number"), callid->Label4->text()}});
        return app;
    });
    windows.showMainWindow();
    const int result = app.exec();
    tollvane::line::sim::setApplicationStatusSource({});
    return result;
}
