#include "app/AppWindows.h"

#include "app/AboutWindow.h"
#include "app/AppStyle.h"
#include "app/CallerIdWindow.h"
#include "app/MainWindow.h"
#include "app/MusicListWindow.h"
#include "app/VoiceReviewWindow.h"
#include "contacts/ui/Tdepartfrm.h"
#include "contacts/ui/Tfindfrm.h"
#include "fax/ui/TDrawForm.h"
#include "fax/ui/Tfaxconverfrm.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "records/ui/LogWindow.h"
#include "records/ui/Tsetfrm.h"
#include "voiceconv/ui/TPcmcovfrm.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

namespace tollvane::app {

template <typename W, typename... Args> W *AppWindows::create(Args &&...args)
{
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    W *raw = window.get();
    // A window with a parent belongs to it; the rest are kept here.
    if (!raw->parent())
        m_owned.push_back(std::move(window));
    else
        window.release();
    m_order.push_back(raw);
    return raw;
}

AppWindows::AppWindows(Creation creation)
{
    installAppStyle();
    mainfrm = create<Tmainfrm>();
    if (creation == Creation::AllNow)
        createRemaining();
}

void AppWindows::showMainWindow()
{
    // Once the main window is on the screen, the rest are made in the next turn of the
    // event loop, before any input is handled.
    struct FirstExpose : QObject {
        AppWindows *windows;
        explicit FirstExpose(AppWindows *w) : windows(w) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, windows->mainfrm, [w = windows] { w->createRemaining(); });
                deleteLater();
            }
            return false;
        }
    };
    if (m_remainingMade) {
        mainfrm->show();
        return;
    }
    mainfrm->winId();
    mainfrm->windowHandle()->installEventFilter(new FirstExpose(this));
    mainfrm->show();
}

void AppWindows::createRemaining()
{
    if (m_remainingMade)
        return;
    m_remainingMade = true;
    // The program's window order after the main window.
    departfrm = create<contacts::ui::Tdepartfrm>();
    aboutfrm = create<Taboutfrm>();
    auto *settings = create<records::Tsetfrm>();
    setfrm = settings;
    callidfrm = create<Tcallidfrm>(mainfrm);
    voicefrm = create<Tvoicefrm>(mainfrm);
    auto *faxmain = create<fax::ui::Tfaxmainfrm>();
    faxmainfrm = faxmain;
    logfrm = create<records::Tlogfrm>();
    auto *conver = create<fax::ui::Tfaxconverfrm>();
    faxconverfrm = conver;
    auto *faxsend = create<fax::ui::Tfaxsendfrm>();
    faxsendfrm = faxsend;
    auto *draw = create<fax::ui::TDrawForm>();
    DrawForm = draw;
    auto *find = create<contacts::ui::Tfindfrm>(mainfrm);
    findfrm = find;
    yylistfrm = create<Tyylistfrm>(mainfrm);
    settings->setMusicListWindow(yylistfrm);
    outlogfrm = create<records::Toutlogfrm>();
    Pcmcovfrm = create<voiceconv::TPcmcovfrm>();

    Tmainfrm *main = mainfrm;
    QObject::connect(settings, &records::Tsetfrm::silenceFilterChanged, main,
                     [main](bool on) { main->SilenceFilter = on ? 1 : 0; });
    find->setNumberReceiver([main](const QString &number) { main->Edit1->setText(number); });
    faxmain->setMainWindow(main, main->ApdTapiDevice1);
    faxmain->setSendWindow(faxsend);
    faxmain->setDesignerWindow(draw);
    faxmain->setConverterWindow(conver);
    conver->setWorkspace(faxmain);
    conver->setMainWindow(main);
    // "传真主窗口": the workspace shows its unsent box, where the page just made is.
    draw->OnBackToWorkspace = [faxmain] {
        faxmain->SelectBox(0);
        faxmain->ComboBox1Click();
    };

    MainWindowLinks links;
    links.departfrm = departfrm;
    links.aboutfrm = aboutfrm;
    links.setfrm = setfrm;
    links.callidfrm = callidfrm;
    links.voicefrm = voicefrm;
    links.faxmainfrm = faxmainfrm;
    links.logfrm = logfrm;
    links.outlogfrm = outlogfrm;
    links.findfrm = findfrm;
    links.pcmcovfrm = Pcmcovfrm;
    mainfrm->setLinks(links);
}

AppWindows::~AppWindows()
{
    // Later windows may refer to earlier ones: close down in reverse order, the main
    // window (and the windows it parents) last.
    while (!m_owned.empty())
        m_owned.pop_back();
}

} // namespace tollvane::app
