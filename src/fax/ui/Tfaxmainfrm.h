#pragma once

#include "fax/ui/TFaxListBox.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "line/Component.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace tollvane::line {
class TApdComPort;
class TApdCustomTapiDevice;
class TApdTapiDevice;
} // namespace tollvane::line
namespace tollvane::fax {
class TApdReceiveFax;
class TApdSendFax;
} // namespace tollvane::fax

// "模拟传真机——收、发、阅模块": the fax workspace. It lists the fax page files of the
// three boxes, shows, zooms, turns and prints their pages, receives one fax at a time
// on a line device of its own, and sends the shown file through the send window. The
// main window hands it the line in fax mode and gets it back from "返回主程序".
//
// The code is split by responsibility:
//   TfaxmainfrmLayout.cpp  components, toolbar, menus, layout, showing
//   TfaxmainfrmFiles.cpp   boxes and list, rename and delete, viewing, zoom, turns, printing
//   TfaxmainfrmLine.cpp    receiving, hanging up, the end of a fax call, handing the line back
//   TfaxmainfrmSend.cpp    sending (the send window's buttons and the send component's events)
namespace tollvane::fax::ui {

class TApdFaxPrinter;
class TApdFaxPrinterStatus;
class TApdFaxViewer;

// The boxes of ComboBox1, by index.
enum FaxBox : int { fbUnsent = 0, fbSent = 1, fbReceived = 2 };

class Tfaxmainfrm : public QMainWindow, public line::TComponentOwner {
    Q_OBJECT
public:
    explicit Tfaxmainfrm(QWidget *parent = nullptr);
    ~Tfaxmainfrm() override;

    // The main window and its line device: their line is copied on show and re-armed
    // when the user goes back.
    void setMainWindow(QWidget *window, line::TApdTapiDevice *device);
    void setSendWindow(Tfaxsendfrm *window);
    // Windows opened by "转 换" and "制 作"; without one the button does nothing.
    void setConverterWindow(QWidget *window) { m_converterWindow = window; }
    void setDesignerWindow(QWidget *window) { m_designerWindow = window; }

    // ---- Components, by their design names ----
    QToolBar *ToolBar1 = nullptr;        // first row
    QToolBar *ToolBar2 = nullptr;        // second row
    QToolButton *ToolButton12 = nullptr; // <<前页
    QToolButton *ToolButton13 = nullptr; // 后页>>
    QToolButton *ToolButton1 = nullptr;  // 放 大
    QToolButton *ToolButton2 = nullptr;  // 缩 小
    QToolButton *ToolButton3 = nullptr;  // 缩 放 (popmenu1)
    QToolButton *ToolButton4 = nullptr;  // 旋 转 (PopupMenu1)
    QToolButton *ToolButton14 = nullptr; // 关闭页
    QToolButton *ToolButton10 = nullptr; // 接 收
    QToolButton *ToolButton15 = nullptr; // 挂 断
    QToolButton *ToolButton17 = nullptr; // 转 换
    QToolButton *ToolButton18 = nullptr; // 制 作
    QToolButton *ToolButton5 = nullptr;  // 打印设置
    QToolButton *ToolButton6 = nullptr;  // 直接打印
    QToolButton *ToolButton16 = nullptr; // 返回主程序
    QComboBox *ComboBox1 = nullptr;
    TFaxListBox *ListBox1 = nullptr;
    TApdFaxViewer *FaxViewer1 = nullptr;
    QLabel *Panel7 = nullptr;         // status line
    QFrame *Panel3 = nullptr;         // activity bar
    QFrame *Shape1 = nullptr;         // its moving red block
    QMenu *popmenu1 = nullptr;        // zoom
    QAction *zoomItems[6] = {};       // 25% 50% 75% 100% 200% 400%
    QMenu *PopupMenu1 = nullptr;      // rotation
    QAction *rotateItems[4] = {};     // 不旋转 90度 180度 270度
    QMenu *PopupMenu2 = nullptr;      // viewer
    QAction *SelectAllItem = nullptr; // 全选
    QAction *CopyItem = nullptr;      // 复制
    QAction *SendItem = nullptr;      // 发送
    QMenu *PopupMenu3 = nullptr;      // list
    QAction *RenameItem = nullptr;    // 更名
    QAction *DeleteItem = nullptr;    // 删除
    line::TApdComPort *ApdComPort1 = nullptr;
    line::TApdTapiDevice *ApdTapiDevice1 = nullptr;
    fax::TApdReceiveFax *ApdReceiveFax1 = nullptr;
    fax::TApdSendFax *ApdSendFax1 = nullptr;
    TApdFaxPrinter *ApdFaxPrinter1 = nullptr;
    TApdFaxPrinterStatus *ApdFaxPrinterStatus1 = nullptr;
    QTimer *Timer1 = nullptr; // 10 ms, activity bar
    QTimer *Timer2 = nullptr; // 1000 ms, back to idle
    Tfaxsendfrm *faxsendfrm() const { return m_sendWindow; }

    // ---- Window state ----
    int LineTask = 0; // 1: the port was asked for to receive
    int ZoomPercent = 100;
    bool MoveWhenSent = false;
    QString SendingFile;

    // ---- For the other fax windows ----
    void CloseFaxPage();
    void ShowFaxFile(const QString &path);
    // The list refresh: the names in the selected box, in file-system order.
    void ComboBox1Click();
    // Chooses a box without the user's click (no refresh, no closing of the page).
    void SelectBox(int index);
    // The selected box's folder, with its trailing '/'.
    QString BoxFolder() const;
    static QString BoxFolder(int index);

    // ---- Handlers ----
    void FormShow();
    void ComboBox1Change();
    void ListBox1Click();
    // The keyboard chose an entry: it is shown as a click shows it, unless it already is.
    void ListBox1KeyChoose(int row);
    void ListBox1ContextMenu(const QPoint &globalPos);
    void RenameClick();
    void DeleteClick();
    void SetZoom(int percent);
    void ToolButton1Click(); // zoom in
    void ToolButton2Click(); // zoom out
    void RotateClick(int quarterTurns);
    void ToolButton12Click(); // previous page
    void ToolButton13Click(); // next page
    void ToolButton14Click(); // close page
    void ToolButton10Click(); // receive
    void ToolButton15Click(); // hang up
    void ToolButton17Click(); // convert
    void ToolButton18Click(); // design
    void ToolButton5Click();  // print setup
    void ToolButton6Click();  // print
    void ToolButton16Click(); // back to the main program
    void FaxViewer1PageChange();
    void FaxViewer1ViewerError();
    void FaxViewer1ContextMenu(const QPoint &globalPos);
    void SelectAllClick();
    void CopyClick();
    void SendClick();
    void ApdTapiDevice1TapiPortOpen();
    void ApdTapiDevice1TapiPortClose();
    void ApdTapiDevice1TapiFail();
    void ApdReceiveFax1FaxAccept(bool &Accept);
    void ApdReceiveFax1FaxLog(int LogCode);
    void ApdReceiveFax1FaxFinish(int ErrorCode);
    void ApdReceiveFax1FaxError(int ErrorCode);
    void Timer1Timer();
    void Timer2Timer();
    // The send window's buttons, and the send component's events.
    void faxsendButton1Click();
    void faxsendButton2Click();
    void ApdSendFax1FaxStatus();
    void ApdSendFax1FaxLog(int LogCode);
    void ApdSendFax1FaxError(int ErrorCode);
    void ApdSendFax1FaxFinish(int ErrorCode);

    void setStatus(const QString &text);
    QString status() const;
    // The last status texts, oldest first (at most kStatusHistory).
    const QStringList &statusHistory() const { return m_statusHistory; }
    static constexpr qsizetype kStatusHistory = 64;

    // How the window beeps and tells the user of a refused name; tests watch them.
    std::function<void()> Beep;

signals:
    // The list shows the box's content again.
    void listRefreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildComponents();
    void buildToolbars();
    void buildMenus();
    void buildLayout();
    void connectHandlers();
    void connectKeys();
    // "更名" and "删除" (and their keys) need a selected entry.
    void updateListCommands();
    void connectSending();
    void startSending();
    void hangUp();
    // Steps whose failure is expected (no call to cancel, a port already gone) go on.
    template <typename F> static void ignoringErrors(F step)
    {
        try {
            step();
        } catch (const std::exception &) {
        }
    }
    void checkZoomItem(int percent);
    void openListEntry(int row);

    QStringList m_statusHistory;
    QPointer<QWidget> m_mainWindow;
    line::TApdTapiDevice *m_mainLine = nullptr;
    QPointer<Tfaxsendfrm> m_sendWindow;
    QPointer<QWidget> m_converterWindow;
    QPointer<QWidget> m_designerWindow;
    std::unique_ptr<line::TApdComPort> m_comPort;
    std::unique_ptr<line::TApdTapiDevice> m_device;
    std::unique_ptr<fax::TApdReceiveFax> m_receiveFax;
    std::unique_ptr<fax::TApdSendFax> m_sendFax;
};

} // namespace tollvane::fax::ui
