// The main window's components, layout, toolbar and popup menu.
#include "app/MainWindow.h"

#include "app/CallingToneWatch.h"
#include "app/LineStateIndicator.h"
#include "app/ToolbarIcons.h"
#include "contacts/ui/ContactListView.h"
#include "contacts/ui/ReportList.h"
#include "line/port/TApdComPort.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tollvane::app {
namespace {
constexpr int kWidth = 828;
constexpr int kHeight = 537;

QTimer *makeTimer(QObject *owner, const char *name, int intervalMs)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(false);
    return timer;
}

// A list for the contact panes; its columns come once fonts can be measured.
contacts::ui::ReportList *makeReportList(QWidget *parent, const char *name)
{
    auto *list = new contacts::ui::ReportList({.gridLines = false, .checkBoxes = false}, parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}
} // namespace

Tmainfrm::Tmainfrm(QWidget *parent, const QString &settingsPath)
    : QMainWindow(parent), m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("mainfrm"));
    setWindowTitle(QStringLiteral("Tollvane"));
    buildComponents();
    // The first text measured needs the font configuration that start-up reads beside us.
    // What measures none (the toolbar, the menu, the splitter and its three item views,
    // which cost most) is built while that reading still runs; the rest waits for it.
    buildToolbar();
    buildPopupMenu();
    buildPanes();
    fonts::awaitFontConfiguration();
    buildTextWidgets();
    connectContactPanes();
    connectCallConsole();
    resize(kWidth, kHeight);
    centreOnDesktop();
    guarded([this] { FormCreate(); });
}

Tmainfrm::~Tmainfrm()
{
    m_callingTone.reset();
    // The line device closes its line and leaves the service before its port goes.
    m_device.reset();
    m_comPort.reset();
}

void Tmainfrm::buildComponents()
{
    m_comPort = std::make_unique<line::TApdComPort>(this);
    ApdComPort1 = m_comPort.get();
    ApdComPort1->ComNumber = 3;
    ApdComPort1->TapiMode = line::tmOn;
    line::applyFaxLinkSettings(*ApdComPort1);
    m_device = std::make_unique<line::TApdTapiDevice>(this);
    ApdTapiDevice1 = m_device.get();
    ApdTapiDevice1->SetComPort(ApdComPort1);
    ApdTapiDevice1->AnswerOnRing = 6;
    ApdTapiDevice1->RetryWait = 2;
    ApdTapiDevice1->MaxAttempts = 1;
    ApdTapiDevice1->ShowTapiDevices = true;
    ApdTapiDevice1->ShowPorts = false;

    // All three are off at start; each handler stops its own timer first.
    Timer1 = makeTimer(this, "Timer1", 500);
    Timer3 = makeTimer(this, "Timer3", 3000);
    Timer4 = makeTimer(this, "Timer4", 50000);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    connect(Timer3, &QTimer::timeout, this, [this] { guarded([this] { Timer3Timer(); }); });
    connect(Timer4, &QTimer::timeout, this, [this] { guarded([this] { Timer4Timer(); }); });
}

void Tmainfrm::buildPanes()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    // Left column: number box, group tree, touch-tone echo (the two boxes join later).
    auto *left = new QWidget(Splitter1);
    left->setObjectName(QStringLiteral("Panel1"));
    m_leftLayout = new QVBoxLayout(left);
    m_leftLayout->setContentsMargins(2, 2, 2, 2);
    m_leftLayout->setSpacing(2);
    TreeView1 = new QTreeWidget(left);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_leftLayout->addWidget(TreeView1, 1);

    // Middle: the contacts of the selected group, sorted by name.
    ListView1 = new contacts::ui::ContactListView(Splitter1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->viewport()->installEventFilter(this);

    // Right column: the numbers of the selected contact and its name (which joins later).
    auto *right = new QWidget(Splitter1);
    right->setObjectName(QStringLiteral("Panel2"));
    m_rightLayout = new QVBoxLayout(right);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(2);
    ListView2 = makeReportList(right, "ListView2");
    m_rightLayout->addWidget(ListView2, 1);

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setStretchFactor(2, 0);
    Splitter1->setSizes({185, 400, 235});
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int, int index) {
        if (index == 1)
            guarded([this] { Splitter1Moved(); });
    });
}

void Tmainfrm::buildTextWidgets()
{
    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(true);
    // The status line is a label of its own: a temporary status-bar message would be
    // wiped by the status tips of menus and buttons under the mouse.
    m_statusText = new QLabel(sb);
    m_statusText->setObjectName(QStringLiteral("sbText"));
    sb->addWidget(m_statusText, 1);
    m_lineState = new LineStateIndicator(sb);
    sb->addPermanentWidget(m_lineState);
    setStatusBar(sb);

    QWidget *left = TreeView1->parentWidget();
    GroupBox1 = new QGroupBox(QStringLiteral("电话号码"), left);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(50);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);
    m_leftLayout->insertWidget(0, GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("电话按键"), left);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFixedHeight(50);
    Edit2 = new QLineEdit(GroupBox2);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    QFont bold = Edit2->font();
    bold.setBold(true);
    Edit2->setFont(bold);
    QPalette grey = Edit2->palette();
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    Edit2->setPalette(grey);
    m_leftLayout->addWidget(GroupBox2);

    pp = new QLabel(ListView2->parentWidget());
    pp->setObjectName(QStringLiteral("pp"));
    pp->setFrameShape(QFrame::Panel);
    pp->setFrameShadow(QFrame::Sunken);
    pp->setAlignment(Qt::AlignCenter);
    pp->setMinimumHeight(28);
    QFont panelFont = pp->font();
    panelFont.setBold(true);
    pp->setFont(panelFont);
    QPalette blue = pp->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    pp->setPalette(blue);
    m_rightLayout->addWidget(pp);

    ListView1->rows()->setHeaders({QStringLiteral("  姓    名"), QStringLiteral("备注信息")});
    ListView1->header()->resizeSection(0, 100);
    ListView2->setColumns({QStringLiteral("类  别"), QStringLiteral("号  码")});
    ListView2->header()->resizeSection(0, 65);

    // The edit boxes sit in their group boxes without a layout, so size them once now.
    GroupBox1->resize(181, GroupBox1->height());
    GroupBox2->resize(181, GroupBox2->height());
    Edit1->setGeometry(8, 20, GroupBox1->width() - 15, 22);
    Edit2->setGeometry(8, 20, GroupBox2->width() - 15, 22);

    // Tab goes round the window as it reads: down the panes, then along the toolbar
    // (made first, it already follows the panes round the circle). The number box has the
    // focus when the window opens, so a number can be typed at once.
    QWidget *previous = Edit1;
    for (QWidget *next : std::initializer_list<QWidget *>{TreeView1, Edit2, ListView1, ListView2}) {
        setTabOrder(previous, next);
        previous = next;
    }
    Edit1->setFocus();
}

void Tmainfrm::buildToolbar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    struct Button {
        QToolButton **slot;
        const char *name;
        QString caption;
        QString hint;
        ToolIcon icon;
        void (Tmainfrm::*handler)();
        bool groupEnd;
    };
    const Button buttons[] = {
        {&ToolButton1, "ToolButton1", QStringLiteral("开始呼叫"), QStringLiteral("开始呼叫"),
         ToolIcon::StartCall, &Tmainfrm::ToolButton1Click, false},
        {&ToolButton2, "ToolButton2", QStringLiteral("挂断呼叫"), QString(), ToolIcon::HangUp,
         &Tmainfrm::ToolButton2Click, false},
        {&cmdrec, "cmdrec", QStringLiteral("立即录音"), QStringLiteral("通话时即时录音键"),
         ToolIcon::RecordNow, &Tmainfrm::cmdrecClick, true},
        {&ToolButton3, "ToolButton3", QStringLiteral("参数设置"), QString(), ToolIcon::Settings,
         &Tmainfrm::ToolButton3Click, false},
        {&ToolButton8, "ToolButton8", QStringLiteral("分组管理"), QString(), ToolIcon::Groups,
         &Tmainfrm::ToolButton8Click, false},
        {&ToolButton4, "ToolButton4", QStringLiteral("通 讯 录"), QString(), ToolIcon::AddressBook,
         &Tmainfrm::ToolButton4Click, true},
        {&ToolButton16, "ToolButton16", QStringLiteral("传真模式"), QString(), ToolIcon::FaxMode,
         &Tmainfrm::ToolButton16Click, true},
        {&ToolButton7, "ToolButton7", QStringLiteral("制作留言"), QString(), ToolIcon::MakeGreeting,
         &Tmainfrm::ToolButton7Click, false},
        {&ToolButton17, "ToolButton17", QStringLiteral("语音格式"), QString(), ToolIcon::VoiceFormat,
         &Tmainfrm::ToolButton17Click, false},
        {&ToolButton6, "ToolButton6", QStringLiteral("回放留言"), QString(), ToolIcon::PlayMessages,
         &Tmainfrm::ToolButton6Click, true},
        {&ToolButton5, "ToolButton5", QStringLiteral("关于软件"), QString(), ToolIcon::About,
         &Tmainfrm::ToolButton5Click, false},
        {&ToolButton14, "ToolButton14", QStringLiteral("操作说明"), QStringLiteral("操作说明"),
         ToolIcon::Instructions, &Tmainfrm::ToolButton14Click, true},
        {&ToolButton10, "ToolButton10", QStringLiteral("退出程序"), QString(), ToolIcon::Exit,
         &Tmainfrm::ToolButton10Click, false},
    };
    for (const Button &b : buttons) {
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.caption);
        button->setToolTip(b.hint);
        button->setIcon(toolbarIcon(b.icon));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        const auto handler = b.handler;
        connect(button, &QToolButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        ToolBar1->addWidget(button);
        if (b.groupEnd)
            ToolBar1->addSeparator();
        *b.slot = button;
    }
}

void Tmainfrm::buildPopupMenu()
{
    ppp = new QMenu(this);
    ppp->setObjectName(QStringLiteral("ppp"));
    inRecordsItem = ppp->addAction(QStringLiteral("呼入记录"));
    outRecordsItem = ppp->addAction(QStringLiteral("呼出记录"));
    connect(inRecordsItem, &QAction::triggered, this, [this] { guarded([this] { inRecordsClick(); }); });
    connect(outRecordsItem, &QAction::triggered, this, [this] { guarded([this] { outRecordsClick(); }); });
}

void Tmainfrm::centreOnDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desk = screen->availableGeometry();
    move(desk.center() - QPoint(kWidth / 2, kHeight / 2));
}

void Tmainfrm::setStatus(const QString &text)
{
    m_statusText->setText(text);
    // The last texts, for the control socket's status answer: a call's steps can pass
    // faster than anyone outside could poll the status line.
    m_statusHistory.push_back(text);
    if (m_statusHistory.size() > kStatusHistory)
        m_statusHistory.pop_front();
}

QString Tmainfrm::status() const
{
    return m_statusText->text();
}

} // namespace tollvane::app
