#pragma once

#include <QWidget>

#include <memory>
#include <vector>

// The program's windows, created once at start-up in the program's window order and
// kept until it ends. Only the main window is shown; the others wait hidden until the
// main window (or another window) opens them. The address book is not among them: each
// request makes a new one.
namespace tollvane::app {

class Tmainfrm;
class Taboutfrm;

struct AppWindows {
    enum class Creation {
        AllNow,        // every window before the constructor returns
        AfterMainShown // the main window now, the others once it is on the screen
    };
    explicit AppWindows(Creation creation = Creation::AllNow);
    ~AppWindows();
    AppWindows(const AppWindows &) = delete;
    AppWindows &operator=(const AppWindows &) = delete;

    Tmainfrm *mainfrm = nullptr;
    QWidget *departfrm = nullptr;
    Taboutfrm *aboutfrm = nullptr;
    QWidget *setfrm = nullptr;
    QWidget *callidfrm = nullptr;
    QWidget *voicefrm = nullptr;
    QWidget *faxmainfrm = nullptr;
    QWidget *logfrm = nullptr;
    QWidget *faxconverfrm = nullptr;
    QWidget *faxsendfrm = nullptr;
    QWidget *DrawForm = nullptr;
    QWidget *findfrm = nullptr;
    QWidget *yylistfrm = nullptr;
    QWidget *outlogfrm = nullptr;
    QWidget *Pcmcovfrm = nullptr;

    // Shows the main window; with AfterMainShown the other windows follow as soon as
    // it is on the screen, so the user sees it without waiting for windows that are
    // hidden anyway.
    void showMainWindow();
    // Makes the windows after the main one, in order (once).
    void createRemaining();

    // Every window in creation order (the ones this build has).
    std::vector<QWidget *> inOrder() const { return m_order; }

private:
    template <typename W, typename... Args> W *create(Args &&...args);
    std::vector<std::unique_ptr<QWidget>> m_owned; // creation order
    std::vector<QWidget *> m_order;
    bool m_remainingMade = false;
};

} // namespace tollvane::app
