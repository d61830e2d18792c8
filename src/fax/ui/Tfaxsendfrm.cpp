#include "fax/ui/Tfaxsendfrm.h"

#include "platform/ErrorReport.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace tollvane::fax::ui {

Tfaxsendfrm::Tfaxsendfrm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("faxsendfrm"));
    setWindowTitle(QStringLiteral("发送传真"));
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(13);
    setFont(song);
    setFixedSize(318, 166);

    // Laid out by hand, as the window was designed: a fixed size with nothing to stretch.
    GroupBox1 = new QGroupBox(QStringLiteral("传真信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 4, 302, 72);
    Label1 = new QLabel(QStringLiteral("传真号码："), GroupBox1);
    Label1->setGeometry(10, 20, 70, 20);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(80, 18, 130, 22);
    Label2 = new QLabel(QStringLiteral("本机号码："), GroupBox1);
    Label2->setGeometry(10, 45, 70, 20);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(80, 44, 130, 22);
    Button1 = new QPushButton(QStringLiteral("发送"), GroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(222, 17, 70, 24);
    Button2 = new QPushButton(QStringLiteral("挂断"), GroupBox1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(222, 43, 70, 24);

    GroupBox2 = new QGroupBox(QStringLiteral("传真状态"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 80, 302, 80);
    Label3 = new QLabel(QStringLiteral("传真总页数："), GroupBox2);
    Label3->setGeometry(10, 20, 84, 20);
    Label4 = new QLabel(QStringLiteral("0"), GroupBox2);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(96, 20, 40, 20);
    Label6 = new QLabel(QStringLiteral("正发送页面："), GroupBox2);
    Label6->setGeometry(150, 20, 84, 20);
    Label5 = new QLabel(QStringLiteral("0"), GroupBox2);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(236, 20, 40, 20);
    ProgressBar1 = new QProgressBar(GroupBox2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(10, 48, 282, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    connect(Button1, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (OnSend)
                OnSend();
        });
    });
    // Enter in either box sends, as the window's one command; a disabled "发送" (a send
    // under way) takes no click.
    for (QLineEdit *edit : {Edit1, Edit2})
        connect(edit, &QLineEdit::returnPressed, Button1, &QPushButton::click);
    connect(Button2, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (OnHangUp)
                OnHangUp();
        });
    });
}

void Tfaxsendfrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void Tfaxsendfrm::FormShow()
{
    // The number is asked for each time; the own number stays from the last send.
    Edit1->clear();
    Edit1->setFocus();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace tollvane::fax::ui
