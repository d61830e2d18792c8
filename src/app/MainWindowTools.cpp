// The toolbar buttons that open other windows and programs.
#include "app/MainWindow.h"

#include "app/GreetingRecorder.h"
#include "contacts/ui/Ttxlfrm.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/MessagePump.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QUrl>

namespace tollvane::app {
namespace {
// Runs a nested event loop until `window` is hidden, the way a modal form is shown.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget *window, QEventLoop *loop) : m_window(window), m_loop(loop)
    {
        window->installEventFilter(this);
    }
    ~HideWatcher() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy))
            m_loop->quit();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop *m_loop;
};

void showModally(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->exec();
        return;
    }
    const Qt::WindowModality before = window->windowModality();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    window->show();
    window->raise();
    window->activateWindow();
    if (window->isVisible())
        loop.exec();
    window->setWindowModality(before);
}
} // namespace

void Tmainfrm::openWindow(QWidget *window, bool modal, const QString &what)
{
    if (!window) {
        QMessageBox::information(this, QStringLiteral("提示："),
                                 QStringLiteral("“%1”窗口不在本版本中。").arg(what));
        return;
    }
    if (modal) {
        showModally(window);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void Tmainfrm::ToolButton3Click()
{
    openWindow(m_links.setfrm, true, QStringLiteral("参数设置"));
}

void Tmainfrm::ToolButton8Click()
{
    openWindow(m_links.departfrm, true, QStringLiteral("分组标签"));
}

void Tmainfrm::ToolButton4Click()
{
    // Every click makes one more address book; each lives until it is closed with
    // "返回" or the program ends.
    m_addressBooks.emplace_back(
        contacts::ui::Ttxlfrm::open({}, {}, contacts::kSettingsFileName, this));
}

void Tmainfrm::ToolButton16Click()
{
    // The line goes to the fax workspace, which re-arms it when the user comes back.
    ApdTapiDevice1->CancelCall();
    ApdTapiDevice1->SetEnableVoice(false);
    waitUntil([this] { return ApdTapiDevice1->CallState() == 0; }, UINT32_MAX);
    CallMode = cmReleased;
    openWindow(m_links.faxmainfrm, false, QStringLiteral("模拟传真机——收、发、阅模块"));
}

void Tmainfrm::ToolButton7Click()
{
    if (!m_greetingRecorder)
        m_greetingRecorder = new GreetingRecorder(this);
    m_greetingRecorder->show();
    m_greetingRecorder->raise();
    m_greetingRecorder->activateWindow();
}

void Tmainfrm::ToolButton17Click()
{
    openWindow(m_links.pcmcovfrm, true, QStringLiteral("语音格式转换"));
}

void Tmainfrm::ToolButton6Click()
{
    openWindow(m_links.voicefrm, false, QStringLiteral("录音回顾"));
}

void Tmainfrm::ToolButton5Click()
{
    openWindow(m_links.aboutfrm, true, QStringLiteral("关于软件"));
}

void Tmainfrm::ToolButton14Click()
{
    const QString readme = QDir::current().absoluteFilePath(QStringLiteral("readme.txt"));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(readme)))
        QMessageBox::information(this, QStringLiteral("提示："), QStringLiteral("无法打开 %1。").arg(readme));
}

void Tmainfrm::ToolButton10Click()
{
    close();
    QApplication::quit();
}

} // namespace tollvane::app
