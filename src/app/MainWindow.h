#pragma once

#include "line/Component.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QAction;

namespace tollvane::contacts::ui {
class ContactListView;
class ReportList;
} // namespace tollvane::contacts::ui
namespace tollvane::fax {
class TApdReceiveFax;
}
namespace tollvane::line {
class TApdComPort;
class TApdTapiDevice;
class TApdCustomTapiDevice;
enum TWaveMessage : int;
} // namespace tollvane::line

namespace tollvane::app {

class CallingToneWatch;
class LineStateIndicator;

// The other windows the main window opens. They are created once at start-up, in
// the program's window order, and handed over here; a window not built into this
// program stays null and its button tells the user so.
struct MainWindowLinks {
    QWidget *departfrm = nullptr;  // groups, modal
    QWidget *aboutfrm = nullptr;   // modal
    QWidget *setfrm = nullptr;     // settings, modal
    QWidget *callidfrm = nullptr;  // caller ID
    QWidget *voicefrm = nullptr;   // recording review, without waiting
    QWidget *faxmainfrm = nullptr; // fax workspace, without waiting
    QWidget *logfrm = nullptr;     // incoming log, without waiting
    QWidget *outlogfrm = nullptr;  // outgoing log, without waiting
    QWidget *findfrm = nullptr;    // number search, without waiting
    QWidget *pcmcovfrm = nullptr;  // voice format conversion, modal
};

// Call-console values of CallMode. 4 is not used.
enum CallModeValue : int {
    cmAnswered = 0,
    cmRecordingMessage = 1,
    cmReleased = 2,
    cmMessageRequested = 3,
    cmDialing = 5,
    cmOutgoingConnected = 6,
    cmWaiting = 7,
};

// The main window: toolbar, contact panes, status line, and the call console that
// owns the line device. Its code is split by responsibility:
//   MainWindowLayout.cpp   components, layout, toolbar, popup menu
//   MainWindowStartup.cpp  FormCreate, FormShow, FormClose, settings readers
//   MainWindowContacts.cpp the group tree, contact list, number list and name panel
//   MainWindowTools.cpp    the toolbar buttons that open other windows or programs
//   MainWindowCalls.cpp    the line device's and fax component's events assigned to the handlers
//   MainWindowAnswering.cpp ring, answer, voice menu, message recording, hang-up routine,
//                          return to waiting, call failed, fax reception
//   MainWindowOutgoing.cpp start call, instant recording, the outgoing call's progress
//   MainWindowCallerId.cpp caller ID, numbers handed over from the desktop
class Tmainfrm : public QMainWindow, public line::TComponentOwner {
    Q_OBJECT
public:
    // `settingsPath`: the settings file, "phoneset.ini" in the program's folder.
    explicit Tmainfrm(QWidget *parent = nullptr,
                      const QString &settingsPath = QStringLiteral("phoneset.ini"));
    ~Tmainfrm() override;

    void setLinks(const MainWindowLinks &links) { m_links = links; }
    const MainWindowLinks &links() const { return m_links; }

    // ---- Components, by their design names ----
    line::TApdComPort *ApdComPort1 = nullptr;
    line::TApdTapiDevice *ApdTapiDevice1 = nullptr;
    fax::TApdReceiveFax *ApdReceiveFax1 = nullptr;
    QTimer *Timer1 = nullptr; // 500 ms, return to waiting
    QTimer *Timer3 = nullptr; // 3000 ms, the caller's reply window after a greeting
    QTimer *Timer4 = nullptr; // 50000 ms, upper bound of an automatic fax reception
    QStatusBar *sb = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr;  // 开始呼叫
    QToolButton *ToolButton2 = nullptr;  // 挂断呼叫
    QToolButton *cmdrec = nullptr;       // 立即录音
    QToolButton *ToolButton3 = nullptr;  // 参数设置
    QToolButton *ToolButton8 = nullptr;  // 分组管理
    QToolButton *ToolButton4 = nullptr;  // 通 讯 录
    QToolButton *ToolButton16 = nullptr; // 传真模式
    QToolButton *ToolButton7 = nullptr;  // 制作留言
    QToolButton *ToolButton17 = nullptr; // 语音格式
    QToolButton *ToolButton6 = nullptr;  // 回放留言
    QToolButton *ToolButton5 = nullptr;  // 关于软件
    QToolButton *ToolButton14 = nullptr; // 操作说明
    QToolButton *ToolButton10 = nullptr; // 退出程序
    QSplitter *Splitter1 = nullptr;      // left column | contact list | right column
    QGroupBox *GroupBox1 = nullptr;      // 电话号码
    QLineEdit *Edit1 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // 电话按键
    QLineEdit *Edit2 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    contacts::ui::ContactListView *ListView1 = nullptr;
    contacts::ui::ReportList *ListView2 = nullptr;
    QLabel *pp = nullptr;
    QMenu *ppp = nullptr;
    QAction *inRecordsItem = nullptr;  // 呼入记录
    QAction *outRecordsItem = nullptr; // 呼出记录

    // ---- Call-console state (GUI thread only) ----
    int CallMode = cmAnswered;
    bool VoiceEnabled = false;
    QString GreetingFile;
    QString RecordingFile;
    QString CallerNumber;
    bool AwaitingMenuKey = false;
    bool InVoiceMenu = false;
    bool ReplyWindowOpen = false;
    int GreetingPlays = 0;
    bool BusyDetected = false;
    std::int16_t SilenceFilter = 0;

    // ---- Routines ----
    // Processes pending events until `ms` milliseconds have passed by the tick.
    void Delay(std::uint32_t ms);
    // The wave file of a touch-tone key in [song], empty when there is none.
    QString songfile(const QString &key) const;
    // The outside-line prefix to dial, empty unless outpre is set.
    QString dialpre() const;
    // Replaces the whole status line.
    void setStatus(const QString &text);
    QString status() const;
    // The last status texts, oldest first (at most kStatusHistory).
    const QStringList &statusHistory() const { return m_statusHistory; }
    static constexpr qsizetype kStatusHistory = 64;

    // ---- Start-up and close ----
    void FormCreate();
    void FormShow();
    void FormClose();

    // ---- Toolbar ----
    void ToolButton1Click();  // start call
    void ToolButton2Click();  // hang up
    void cmdrecClick();       // instant recording
    void ToolButton3Click();  // settings
    void ToolButton8Click();  // groups
    void ToolButton4Click();  // address book
    void ToolButton16Click(); // fax mode
    void ToolButton7Click();  // make a greeting
    void ToolButton17Click(); // voice format
    void ToolButton6Click();  // play back messages
    void ToolButton5Click();  // about
    void ToolButton14Click(); // instructions
    void ToolButton10Click(); // exit

    // ---- Contact panes ----
    void TreeView1Click();
    void TreeView1Change();
    void ListView1Click();
    void ListView1Change();
    void ListView2Click();
    void ListView2Change();
    void ListView1MouseDown(const QPoint &globalPos);
    void Edit1DblClick();
    void Splitter1Moved();
    void inRecordsClick();
    void outRecordsClick();

    // ---- Line device events (assigned in connectCallConsole) ----
    void ApdTapiDevice1TapiStatus(bool First, bool Last, int Device, int Message, int Param1, int Param2,
                                  int Param3);
    void ApdTapiDevice1TapiCallerID(const QString &ID, const QString &IDName);
    void ApdTapiDevice1TapiConnect();
    void ApdTapiDevice1TapiDTMF(char Digit, int ErrorCode);
    void ApdTapiDevice1TapiFail();
    void ApdTapiDevice1TapiPortOpen();
    void ApdTapiDevice1TapiPortClose();
    void ApdTapiDevice1TapiWaveNotify(line::TWaveMessage Msg);
    void ApdTapiDevice1TapiWaveSilence(bool &StopRecording, bool &Hangup);
    void ApdTapiDevice1TapiWaveBusy(bool &StopRecording, bool &Hangup);
    void ApdTapiDevice1TapiWaveRingback(int &RingbackTimes, bool &StopRecording, bool &Hangup);

    // ---- Fax reception events ----
    void ApdReceiveFax1FaxLog(int LogCode);
    void ApdReceiveFax1FaxFinish(int ErrorCode); // OnFaxFinish and OnFaxError
    void ApdReceiveFax1FaxPage(int Page);        // a page received completely
    // A calling fax machine's tone was heard in the voice menu: as key "2".
    void callingToneHeard();

    // ---- Timers of the call logic ----
    void Timer1Timer();
    void Timer3Timer();
    void Timer4Timer();

    // A number handed over from the desktop (tel: link, --dial): into the number box,
    // then start call exactly as the caller-ID window's "回拔" does.
    void dialNumber(const QString &number);

    // The address book windows opened so far (each click adds one).
    std::vector<QPointer<QWidget>> addressBooks() const { return m_addressBooks; }

signals:
    // The main window has been shown for the first time and armed the line.
    void shownFirstTime();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildComponents();
    void buildPanes();
    void buildTextWidgets();
    void buildToolbar();
    void buildPopupMenu();
    void connectContactPanes();
    void connectCallConsole();
    void applyModemSettings();
    void centreOnDesktop();

    // Shows one of the linked windows; `modal` waits until it is hidden again.
    void openWindow(QWidget *window, bool modal, const QString &what);
    // The call console's own steps (MainWindowAnswering.cpp, MainWindowOutgoing.cpp).
    void attachFailHandler();
    void releaseBeforeDialling();
    void outgoingConnected();
    void outgoingWaveNotify(line::TWaveMessage Msg);
    void callerHungUp();
    void farEndHungUp(); // a dialled call disconnected by the far end
    void watchForCallingTone();
    void showContactNumbers(const QString &name);
    void copyNumber(QTreeWidgetItem *row);

    QString m_settingsPath;
    LineStateIndicator *m_lineState = nullptr; // the lines' registration, beside the status line
    std::unique_ptr<line::TApdComPort> m_comPort;
    std::unique_ptr<line::TApdTapiDevice> m_device;
    // Shared only so that this header needs no complete type for its destruction.
    std::shared_ptr<fax::TApdReceiveFax> m_receiveFax;
    std::unique_ptr<CallingToneWatch> m_callingTone;
    bool m_returningToWaiting = false; // Timer1Timer is waiting for the line
    // The contact list's last fill: a click that follows the selection change it came
    // from finds the same node and the same contact file, and reads nothing again.
    struct GroupFill {
        const QTreeWidgetItem *node = nullptr;
        QString group;
        QByteArray fileStamp;
    } m_groupFill;
    QStringList m_statusHistory;
    MainWindowLinks m_links;
    std::vector<QPointer<QWidget>> m_addressBooks;
    bool m_shown = false;
    QWidget *m_greetingRecorder = nullptr;
    QLabel *m_statusText = nullptr;
    QVBoxLayout *m_leftLayout = nullptr;  // the number box, group tree and key echo
    QVBoxLayout *m_rightLayout = nullptr; // the number list and name panel
};

} // namespace tollvane::app
