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
    const auto row = [this](const char *name) {
        auto *bar = new QToolBar(this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setMovable(false);
        bar->setIconSize(QSize(16, 16));
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    ToolBar1 = row("ToolBar1");
    addToolBarBreak(Qt::TopToolBarArea);
    ToolBar2 = row("ToolBar2");

    using Self = Tfaxmainfrm;
    const struct {
        QToolButton *Self::*button;
        QToolBar *bar;
        const char *name;
        const char *caption;
        QStyle::StandardPixmap icon;
        void (Self::*handler)(); // none: the button opens its menu
    } buttons[] = {
        {&Self::ToolButton12, ToolBar1, "ToolButton12", "<<前页", QStyle::SP_ArrowBack,
         &Self::ToolButton12Click},
        {&Self::ToolButton13, ToolBar1, "ToolButton13", "后页>>", QStyle::SP_ArrowForward,
         &Self::ToolButton13Click},
        {&Self::ToolButton1, ToolBar1, "ToolButton1", "放 大", QStyle::SP_ArrowUp, &Self::ToolButton1Click},
        {&Self::ToolButton2, ToolBar1, "ToolButton2", "缩 小", QStyle::SP_ArrowDown, &Self::ToolButton2Click},
        {&Self::ToolButton3, ToolBar1, "ToolButton3", "缩 放", QStyle::SP_FileDialogContentsView, nullptr},
        {&Self::ToolButton4, ToolBar1, "ToolButton4", "旋 转", QStyle::SP_BrowserReload, nullptr},
        {&Self::ToolButton14, ToolBar1, "ToolButton14", "关闭页", QStyle::SP_DialogCloseButton,
         &Self::ToolButton14Click},
        {&Self::ToolButton10, ToolBar2, "ToolButton10", "接 收", QStyle::SP_ArrowDown,
         &Self::ToolButton10Click},
        {&Self::ToolButton15, ToolBar2, "ToolButton15", "挂 断", QStyle::SP_BrowserStop,
         &Self::ToolButton15Click},
        {&Self::ToolButton17, ToolBar2, "ToolButton17", "转 换", QStyle::SP_FileDialogDetailedView,
         &Self::ToolButton17Click},
        {&Self::ToolButton18, ToolBar2, "ToolButton18", "制 作", QStyle::SP_FileDialogNewFolder,
         &Self::ToolButton18Click},
        {&Self::ToolButton5, ToolBar2, "ToolButton5", "打印设置", QStyle::SP_FileDialogInfoView,
         &Self::ToolButton5Click},
        {&Self::ToolButton6, ToolBar2, "ToolButton6", "直接打印", QStyle::SP_DialogSaveButton,
         &Self::ToolButton6Click},
        {&Self::ToolButton16, ToolBar2, "ToolButton16", "返回主程序", QStyle::SP_DialogYesButton,
         &Self::ToolButton16Click},
    };
    for (const auto &d : buttons) {
        auto *b = new QToolButton(d.bar);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setText(QString::fromUtf8(d.caption));
        b->setIcon(style()->standardIcon(d.icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        d.bar->addWidget(b);
        if (const auto handler = d.handler)
            connect(b, &QToolButton::clicked, this,
                    [this, handler] { guarded([&] { (this->*handler)(); }); });
        this->*d.button = b;
    }
    ToolButton3->setMenu(popmenu1);
    ToolButton3->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton4->setMenu(PopupMenu1);
    ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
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
    connect(ListBox1, &TFaxListBox::keyChose, this,
            [this](int row) { guarded([&] { ListBox1KeyChoose(row); }); });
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
    QList<QWidget *> chain{ComboBox1, ListBox1, FaxViewer1};
    for (QToolBar *bar : {ToolBar1, ToolBar2})
        for (QAction *action : bar->actions())
            if (QWidget *button = bar->widgetForAction(action))
                chain << button;
    for (qsizetype i = 1; i < chain.size(); ++i)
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
