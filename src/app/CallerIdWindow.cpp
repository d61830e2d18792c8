#include "app/CallerIdWindow.h"

#include "app/MainWindow.h"
#include "contacts/ContactLookups.h"
#include "contacts/ui/Ttxlfrm.h"
#include "fax/engine/TApdReceiveFax.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/ui/WindowDecorations.h"
#include "platform/ui/WindowPlacement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tollvane::app {

Tcallidfrm::Tcallidfrm(Tmainfrm *main, QWidget *parent, const QString &contactPath,
                       const QString &settingsPath)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_main(main), m_contactPath(contactPath), m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("callidfrm"));
    setWindowTitle(QStringLiteral("来电显示"));
    setFixedSize(199, 127);

    GroupBox1 = new QGroupBox(this);
    Label1 = new QLabel(QStringLiteral("呼叫客户："), GroupBox1);
    Label3 = new QLabel(GroupBox1);
    Label2 = new QLabel(QStringLiteral("电话号码："), GroupBox1);
    Label4 = new QLabel(GroupBox1);
    for (QLabel *fixed : {Label1, Label2})
        fixed->setStyleSheet(QStringLiteral("color: blue"));
    Button1 = new QPushButton(QStringLiteral("回拔"), GroupBox1);
    Button2 = new QPushButton(QStringLiteral("贮存"), GroupBox1);
    Button4 = new QPushButton(QStringLiteral("传真"), GroupBox1);
    Button3 = new QPushButton(QStringLiteral("退出"), GroupBox1);

    auto *grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(3);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label3, 0, 1, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Label4, 1, 1, 1, 3);
    grid->addWidget(Button1, 2, 0);
    grid->addWidget(Button2, 2, 1);
    grid->addWidget(Button4, 2, 2);
    grid->addWidget(Button3, 2, 3);
    for (QPushButton *b : {Button1, Button2, Button4, Button3})
        b->setMinimumWidth(10);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(GroupBox1);

    tollvane::ui::centreOnFirstShow(this, m_main);
    tollvane::ui::showTitleBarOnly(this);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
}

void Tcallidfrm::showOrRaise()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void Tcallidfrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    guarded([this] { FormShow(); });
}

void Tcallidfrm::FormShow()
{
    Label4->setText(m_main->CallerNumber);
    QString name;
    m_lastLookup = {};
    contacts::LookupContactName(m_main->CallerNumber, name, m_contactPath);
    m_lastLookup = {m_main->CallerNumber, m_contactPath, name};
    Label3->setText(name);
    Button4->setEnabled(m_main->ApdTapiDevice1->EnableVoice());
}

void Tcallidfrm::Button1Click()
{
    m_main->Edit1->setText(Label4->text());
    hide();
    m_main->ToolButton1Click();
}

void Tcallidfrm::Button2Click()
{
    contacts::ui::Ttxlfrm::open(Label3->text(), Label4->text(), m_settingsPath, m_main);
    hide();
}

void Tcallidfrm::Button4Click()
{
    // A failing step leaves the window open (the error goes to the report).
    m_main->ApdTapiDevice1->SwitchToDataMode();
    m_main->ApdReceiveFax1->StartReceive();
    m_main->Timer4->start();
    hide();
}

void Tcallidfrm::Button3Click()
{
    hide();
}

} // namespace tollvane::app
