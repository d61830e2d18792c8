#include "contacts/ui/Tdepartfrm.h"

#include "contacts/ui/GbkLengthValidator.h"
#include "platform/ErrorReport.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tollvane::contacts::ui {

namespace {
const QString kAdd = QStringLiteral("添加");
const QString kChange = QStringLiteral("修改");
} // namespace

Tdepartfrm::Tdepartfrm(QWidget *parent, const QString &settingsPath)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("departfrm"));
    setWindowTitle(QStringLiteral("分组标签"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    limitGbkBytes(Edit1, 20);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    Button1 = new QPushButton(kAdd, this);
    Button2 = new QPushButton(QStringLiteral("删除"), this);
    Button4 = new QPushButton(QStringLiteral("保存"), this);
    Button3 = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton *b : {Button1, Button2, Button4, Button3})
        b->setAutoDefault(false);

    auto *label = new QLabel(QStringLiteral("分组标签："), this);
    label->setBuddy(Edit1);
    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(List1, 1, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Button1, Button2, Button4, Button3})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 2, 1);
    setFixedSize(320, 300);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, List1);
    setTabOrder(List1, Button2);
    setTabOrder(Button2, Button4);
    setTabOrder(Button4, Button3);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { guarded([this] { List1DblClick(); }); });
}

void Tdepartfrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring the minimised window is no new showing: unsaved work stays.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void Tdepartfrm::FormShow()
{
    List1->clear();
    List1->addItems(ReadContactGroups(m_settingsPath));
    selectNothing();
    Edit1->clear();
    List1->setEnabled(true);
    Button1->setText(kAdd);
    Edit1->setFocus();
}

int Tdepartfrm::selectedIndex() const
{
    const auto selected = List1->selectedItems();
    return selected.isEmpty() ? -1 : List1->row(selected.first());
}

void Tdepartfrm::selectNothing()
{
    List1->clearSelection();
    List1->setCurrentRow(-1, QItemSelectionModel::Clear);
}

bool Tdepartfrm::inChangeMode() const
{
    return Button1->text() == kChange;
}

QStringList Tdepartfrm::groups() const
{
    QStringList names;
    for (int i = 0; i < List1->count(); ++i)
        names << List1->item(i)->text();
    return names;
}

void Tdepartfrm::Button1Click()
{
    if (Edit1->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    if (inChangeMode()) {
        const int at = selectedIndex();
        if (at >= 0)
            List1->item(at)->setText(Edit1->text());
        else
            List1->addItem(Edit1->text());
        List1->setEnabled(true);
        Button1->setText(kAdd);
    } else {
        List1->addItem(Edit1->text());
    }
    Edit1->clear();
    Edit1->setFocus();
}

void Tdepartfrm::List1DblClick()
{
    const int at = selectedIndex();
    if (at < 0)
        return;
    List1->setEnabled(false);
    Edit1->setText(List1->item(at)->text());
    Button1->setText(kChange);
}

void Tdepartfrm::Button2Click()
{
    const int at = selectedIndex();
    if (at < 0)
        return;
    delete List1->takeItem(at);
    // Like a list box, nothing is selected after the selected item went.
    selectNothing();
}

void Tdepartfrm::Button4Click()
{
    WriteContactGroups(groups(), m_settingsPath);
}

void Tdepartfrm::Button3Click()
{
    close();
}

} // namespace tollvane::contacts::ui
