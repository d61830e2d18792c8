#include "contacts/ui/Tfindfrm.h"

#include "contacts/ContactLookups.h"
#include "platform/ErrorReport.h"
#include "platform/ui/WindowPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace tollvane::contacts::ui {

Tfindfrm::Tfindfrm(QWidget *parent, const QString &contactPath)
    // Above the program's windows as a window of its owner (transient for it), not
    // above every application's.
    : QWidget(parent, Qt::Window), m_contactPath(contactPath)
{
    setObjectName(QStringLiteral("findfrm"));
    setWindowTitle(QStringLiteral("号码查寻："));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("查寻"), this);
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    lv = new ReportList({QStringLiteral("类    别"), QStringLiteral("电话号码")}, {.gridLines = true}, this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setColumnWidth(0, 110);
    QPalette palette = lv->palette();
    palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    palette.setColor(QPalette::Text, Qt::blue);
    lv->setPalette(palette);
    QFont bold = lv->font();
    bold.setBold(true);
    lv->setFont(bold);

    auto *label = new QLabel(QStringLiteral("在此输入用户名："), this);
    label->setBuddy(Edit1);
    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Button1, 0, 2);
    grid->addWidget(lv, 1, 0, 1, 3);
    grid->addWidget(Button2, 2, 2);
    resize(360, 300);
    tollvane::ui::stayAboveOwner(this, parent);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, lv);
    setTabOrder(lv, Button2);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { lvDblClick(); }); });
}

void Tfindfrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring the minimised window is no new showing: unsaved work stays.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void Tfindfrm::FormShow()
{
    lv->clear();
    Edit1->clear();
    if (QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    lv->setFocus();
}

void Tfindfrm::Button1Click()
{
    ReportListRows rows(*lv);
    // The rows are sorted also when reading failed part-way: those found stay.
    struct SortAtEnd {
        ReportList *list;
        ~SortAtEnd() { list->sortByCaption(); }
    } sortAtEnd{lv};
    SearchContactNumbers(Edit1->text(), rows, m_contactPath);
}

void Tfindfrm::lvDblClick()
{
    QTreeWidgetItem *row = lv->selectedRow();
    if (!row)
        return;
    if (m_receiver)
        m_receiver(row->text(1));
    close();
}

void Tfindfrm::Button2Click()
{
    close();
}

} // namespace tollvane::contacts::ui
