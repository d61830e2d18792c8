// The workspace's components, toolbar rows, menus and layout, and its showing.
#include "fax/ui/Tfaxmainfrm.h"

#include "fax/engine/TApdReceiveFax.h"
#include "fax/engine/TApdSendFax.h"
#include "fax/ui/TApdFaxPrinter.h"
#include "fax/ui/TApdFaxPrinterStatus.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "line/port/TApdComPort.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tollvane::fax::ui {

namespace {
constexpr int kWidth = 850;
constexpr int kHeight = 520;
constexpr int kZoomSteps[6] = {25, 50, 75, 100, 200, 400};

QTimer *makeTimer(QObject *owner, const char *name, int intervalMs)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    return timer;
}
} // namespace

Tfaxmainfrm::Tfaxmainfrm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("faxmainfrm"));
    setWindowTitle(QStringLiteral("模拟传真机——收、发、阅模块"));
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(12);
    setFont(song);
    Beep = [] { QApplication::beep(); };
    buildComponents();
    buildMenus();
    buildToolbars();
    buildLayout();
    connectHandlers();
    connectKeys();
    connectSending();
    resize(kWidth, kHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowState(Qt::WindowMaximized);
}

Tfaxmainfrm::~Tfaxmainfrm()
{
    // The line device closes its line before the components on its port go.
    m_sendFax.reset();
    m_receiveFax.reset();
    m_device.reset();
    m_comPort.reset();
}

void Tfaxmainfrm::setMainWindow(QWidget *window, line::TApdTapiDevice *device)
{
    m_mainWindow = window;
    m_mainLine = device;
}

void Tfaxmainfrm::setSendWindow(Tfaxsendfrm *window)
{
    m_sendWindow = window;
    if (!window)
        return;
    window->OnSend = [this] { faxsendButton1Click(); };
    window->OnHangUp = [this] { faxsendButton2Click(); };
}

void Tfaxmainfrm::buildComponents()
{
    m_comPort = std::make_unique<line::TApdComPort>(this);
    ApdComPort1 = m_comPort.get();
    ApdComPort1->AutoOpen = false;
    ApdComPort1->TapiMode = line::tmOn;
    line::applyFaxLinkSettings(*ApdComPort1);

    m_device = std::make_unique<line::TApdTapiDevice>(this);
    ApdTapiDevice1 = m_device.get();
    ApdTapiDevice1->SetComPort(ApdComPort1);
    ApdTapiDevice1->ShowTapiDevices = true;
    ApdTapiDevice1->ShowPorts = false;

    m_receiveFax = std::make_unique<fax::TApdReceiveFax>(this);
    ApdReceiveFax1 = m_receiveFax.get();
    ApdReceiveFax1->ComPort = ApdComPort1;
    ApdReceiveFax1->FaxClass = fax::fcClass1;
    ApdReceiveFax1->FaxFileExt = QStringLiteral("FAX");
    ApdReceiveFax1->FaxNameMode = fax::fnMonthDay;
    ApdReceiveFax1->OneFax = true;
    ApdReceiveFax1->DestinationDir = QStringLiteral("FAXs");

    ApdFaxPrinterStatus1 = new TApdFaxPrinterStatus(this);
    ApdFaxPrinter1 = new TApdFaxPrinter(this);
    ApdFaxPrinter1->Caption = QStringLiteral("传真打印机");
    ApdFaxPrinter1->FaxHeader = QStringLiteral("FILE: $F");
    ApdFaxPrinter1->FaxFooter = QStringLiteral("PAGE: $P of $N");
    ApdFaxPrinter1->PrintHeader = true;
    ApdFaxPrinter1->PrintFooter = true;
    ApdFaxPrinter1->StatusDisplay = ApdFaxPrinterStatus1;

    Timer1 = makeTimer(this, "Timer1", 10);
    Timer2 = makeTimer(this, "Timer2", 1000);
}

void Tfaxmainfrm::buildMenus()
{
    popmenu1 = new QMenu(this);
    popmenu1->setObjectName(QStringLiteral("popmenu1"));
    for (int i = 0; i < 6; ++i) {
        zoomItems[i] = popmenu1->addAction(QStringLiteral("%1%").arg(kZoomSteps[i]));
        zoomItems[i]->setCheckable(true);
        const int v = kZoomSteps[i];
        connect(zoomItems[i], &QAction::triggered, this, [this, v] { guarded([&] { SetZoom(v); }); });
    }
    zoomItems[3]->setChecked(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const QString turns[4] = {QStringLiteral("不旋转"), QStringLiteral("90度"), QStringLiteral("180度"),
                              QStringLiteral("270度")};
    for (int i = 0; i < 4; ++i) {
        rotateItems[i] = PopupMenu1->addAction(turns[i]);
        rotateItems[i]->setCheckable(true);
        connect(rotateItems[i], &QAction::triggered, this, [this, i] { guarded([&] { RotateClick(i); }); });
    }
    rotateItems[0]->setChecked(true);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    SelectAllItem = PopupMenu2->addAction(QStringLiteral("全选"));
    CopyItem = PopupMenu2->addAction(QStringLiteral("复制"));
    SendItem = PopupMenu2->addAction(QStringLiteral("发送"));
    connect(SelectAllItem, &QAction::triggered, this, [this] { guarded([this] { SelectAllClick(); }); });
    connect(CopyItem, &QAction::triggered, this, [this] { guarded([this] { CopyClick(); }); });
    connect(SendItem, &QAction::triggered, this, [this] { guarded([this] { SendClick(); }); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    RenameItem = PopupMenu3->addAction(QStringLiteral("更名"));
    DeleteItem = PopupMenu3->addAction(QStringLiteral("删除"));
    connect(RenameItem, &QAction::triggered, this, [this] { guarded([this] { RenameClick(); }); });
    connect(DeleteItem, &QAction::triggered, this, [this] { guarded([this] { DeleteClick(); }); });
}

void Tfaxmainfrm::buildToolbars()
{
    const auto button = [this](QToolBar *bar, const char *name, const QString &caption,
                               QStyle::StandardPixmap icon, void (Tfaxmainfrm::*handler)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        if (handler)
            connect(b, &QToolButton::clicked, this,
                    [this, handler] { guarded([&] { (this->*handler)(); }); });
        return b;
    };
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    addToolBarBreak(Qt::TopToolBarArea);
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, ToolBar2);

    ToolButton12 = button(ToolBar1, "ToolButton12", QStringLiteral("<<前页"), QStyle::SP_ArrowBack,
                          &Tfaxmainfrm::ToolButton12Click);
    ToolButton13 = button(ToolBar1, "ToolButton13", QStringLiteral("后页>>"), QStyle::SP_ArrowForward,
                          &Tfaxmainfrm::ToolButton13Click);
    ToolButton1 = button(ToolBar1, "ToolButton1", QStringLiteral("放 大"), QStyle::SP_ArrowUp,
                         &Tfaxmainfrm::ToolButton1Click);
    ToolButton2 = button(ToolBar1, "ToolButton2", QStringLiteral("缩 小"), QStyle::SP_ArrowDown,
                         &Tfaxmainfrm::ToolButton2Click);
    ToolButton3 =
        button(ToolBar1, "ToolButton3", QStringLiteral("缩 放"), QStyle::SP_FileDialogContentsView, nullptr);
    ToolButton3->setMenu(popmenu1);
    ToolButton3->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton4 = button(ToolBar1, "ToolButton4", QStringLiteral("旋 转"), QStyle::SP_BrowserReload, nullptr);
    ToolButton4->setMenu(PopupMenu1);
    ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton14 = button(ToolBar1, "ToolButton14", QStringLiteral("关闭页"), QStyle::SP_DialogCloseButton,
                          &Tfaxmainfrm::ToolButton14Click);

    ToolButton10 = button(ToolBar2, "ToolButton10", QStringLiteral("接 收"), QStyle::SP_ArrowDown,
                          &Tfaxmainfrm::ToolButton10Click);
    ToolButton15 = button(ToolBar2, "ToolButton15", QStringLiteral("挂 断"), QStyle::SP_BrowserStop,
                          &Tfaxmainfrm::ToolButton15Click);
    ToolButton17 = button(ToolBar2, "ToolButton17", QStringLiteral("转 换"),
                          QStyle::SP_FileDialogDetailedView, &Tfaxmainfrm::ToolButton17Click);
    ToolButton18 = button(ToolBar2, "ToolButton18", QStringLiteral("制 作"), QStyle::SP_FileDialogNewFolder,
                          &Tfaxmainfrm::ToolButton18Click);
    ToolButton5 = button(ToolBar2, "ToolButton5", QStringLiteral("打印设置"), QStyle::SP_FileDialogInfoView,
                         &Tfaxmainfrm::ToolButton5Click);
    ToolButton6 = button(ToolBar2, "ToolButton6", QStringLiteral("直接打印"), QStyle::SP_DialogSaveButton,
                         &Tfaxmainfrm::ToolButton6Click);
    ToolButton16 = button(ToolBar2, "ToolButton16", QStringLiteral("返回主程序"), QStyle::SP_DialogYesButton,
                          &Tfaxmainfrm::ToolButton16Click);
}

void Tfaxmainfrm::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setChildrenCollapsible(false);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->setSpacing(2);
    ComboBox1 = new QComboBox(left);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("未发传真"), QStringLiteral("已发传真"), QStringLiteral("收到传真")});
    ComboBox1->setCurrentIndex(fbUnsent);
    ListBox1 = new TFaxListBox(left);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setUniformItemSizes(true); // thousands of names lay out without measuring each
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(ComboBox1);
    leftLayout->addWidget(ListBox1, 1);

    FaxViewer1 = new TApdFaxViewer(splitter);
    FaxViewer1->setObjectName(QStringLiteral("FaxViewer1"));
    FaxViewer1->SetScaling(false);
    FaxViewer1->SetAutoScaleMode(asHalfWidth);
    FaxViewer1->BusyCursor = Qt::WaitCursor;
    FaxViewer1->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->addWidget(left);
    splitter->addWidget(FaxViewer1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({170, 680});
    outer->addWidget(splitter, 1);

    Panel3 = new QFrame(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(10);
    Panel3->setFrameShape(QFrame::NoFrame);
    Shape1 = new QFrame(Panel3);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette red = Shape1->palette();
    red.setColor(QPalette::Window, Qt::red);
    Shape1->setPalette(red);
    Shape1->setGeometry(0, 0, 100, 10);
    Panel3->hide();
    outer->addWidget(Panel3);
    setCentralWidget(central);

    Panel7 = new QLabel(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setFrameShape(QFrame::Panel);
    Panel7->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(Panel7, 1);
    statusBar()->setSizeGripEnabled(true);
}

void Tfaxmainfrm::connectHandlers()
{
    // `activated` comes from the user only, so SelectBox chooses a box silently.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) {
        guarded([this] { ComboBox1Click(); });
        guarded([this] { ComboBox1Change(); });
    });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { guarded([this] { ListBox1Click(); }); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] { ListBox1ContextMenu(ListBox1->viewport()->mapToGlobal(pos)); });
    });
    connect(FaxViewer1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] { FaxViewer1ContextMenu(FaxViewer1->viewport()->mapToGlobal(pos)); });
    });
    FaxViewer1->OnPageChange = [this](TApdFaxViewer *) { FaxViewer1PageChange(); };
    FaxViewer1->OnViewerError = [this](TApdFaxViewer *, const QString &) { FaxViewer1ViewerError(); };
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { guarded([this] { Timer2Timer(); }); });

    ApdTapiDevice1->OnTapiPortOpen = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiPortOpen(); };
    ApdTapiDevice1->OnTapiPortClose = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiPortClose(); };
    ApdTapiDevice1->OnTapiFail = [this](line::TApdCustomTapiDevice *) { ApdTapiDevice1TapiFail(); };
    ApdReceiveFax1->OnFaxAccept = [this](auto *, bool &Accept) { ApdReceiveFax1FaxAccept(Accept); };
    ApdReceiveFax1->OnFaxLog = [this](auto *, fax::TFaxLogCode LogCode) { ApdReceiveFax1FaxLog(LogCode); };
    ApdReceiveFax1->OnFaxFinish = [this](auto *, int ErrorCode) { ApdReceiveFax1FaxFinish(ErrorCode); };
    ApdReceiveFax1->OnFaxError = [this](auto *, int ErrorCode) { ApdReceiveFax1FaxError(ErrorCode); };
}

void Tfaxmainfrm::connectKeys()
{
    connect(ListBox1, &TFaxListBox::keyChose, this, [this](int row) { guarded([&] { ListBox1KeyChoose(row); }); });
    connect(ListBox1, &TFaxListBox::entryEntered, this, [this] { guarded([this] { ListBox1Click(); }); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { updateListCommands(); });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { updateListCommands(); });
    updateListCommands();

    // The menus' commands on the keys a desktop user tries first, where the focus is.
    const auto key = [](QWidget *on, QAction *action, const QKeySequence &sequence) {
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        on->addAction(action);
    };
    key(ListBox1, RenameItem, QKeySequence(Qt::Key_F2));
    key(ListBox1, DeleteItem, QKeySequence::Delete);
    DeleteItem->setAutoRepeat(false); // a held key deletes one file, not the box
    key(FaxViewer1, SelectAllItem, QKeySequence::SelectAll);
    key(FaxViewer1, CopyItem, QKeySequence::Copy);

    // Tab goes from the box to its list and the page, then along the two toolbar rows.
    QWidget *chain[] = {ComboBox1,    ListBox1,     FaxViewer1,   ToolButton12, ToolButton13, ToolButton1,
                        ToolButton2,  ToolButton3,  ToolButton4,  ToolButton14, ToolButton10, ToolButton15,
                        ToolButton17, ToolButton18, ToolButton5,  ToolButton6,  ToolButton16};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void Tfaxmainfrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void Tfaxmainfrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The moving block is as wide as its bar.
    if (Shape1 && Panel3)
        Shape1->resize(Panel3->width(), Panel3->height());
}

void Tfaxmainfrm::FormShow()
{
    if (m_mainLine)
        ApdTapiDevice1->SetSelectedDevice(m_mainLine->SelectedDevice());
    ZoomPercent = 100;
    ApdReceiveFax1->DestinationDir = QStringLiteral("FAXs");
    LineTask = 0;
    ComboBox1Click();
    // The list is where the work starts: the arrow keys choose a fax at once.
    ListBox1->setFocus();
}

void Tfaxmainfrm::setStatus(const QString &text)
{
    Panel7->setText(text);
    m_statusHistory << text;
    if (m_statusHistory.size() > kStatusHistory)
        m_statusHistory.removeFirst();
}

QString Tfaxmainfrm::status() const
{
    return Panel7->text();
}

} // namespace tollvane::fax::ui
