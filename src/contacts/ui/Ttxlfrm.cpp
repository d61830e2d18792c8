#include "contacts/ui/Ttxlfrm.h"

#include "contacts/ui/GbkLengthValidator.h"
#include "platform/ErrorReport.h"
#include "platform/Gbk.h"
#include "platform/ui/WindowPlacement.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tollvane::contacts::ui {

namespace {
const QString kAdd = QStringLiteral("添加");
const QString kChange = QStringLiteral("修改");

} // namespace

Ttxlfrm::Ttxlfrm(QWidget *parent, const QString &settingsPath, const QString &contactPath,
                 const QString &backupPath)
    : QWidget(parent, Qt::Window), m_settingsPath(settingsPath),
      m_contactPath(contactPath), m_backupPath(backupPath)
{
    setObjectName(QStringLiteral("txlfrm"));
    setWindowTitle(QStringLiteral("通讯录"));

    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit4 = new QLineEdit(this);
    Edit5 = new QLineEdit(this);
    Edit6 = new QLineEdit(this);
    Edit7 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    for (QLineEdit *box : {Edit1, Edit2, Edit4, Edit5, Edit6, Edit7})
        limitGbkBytes(box, 20);
    limitGbkBytes(Edit3, 50);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumContentsLength(10);
    Button1 = new QPushButton(kAdd, this);
    Button2 = new QPushButton(QStringLiteral("保存"), this);
    Button5 = new QPushButton(QStringLiteral("删除"), this);
    Button6 = new QPushButton(QStringLiteral("返回"), this);
    ListView1 = new ContactBookList({QStringLiteral("  姓    名"), QStringLiteral("固定电话"),
                                     QStringLiteral("办公电话"), QStringLiteral("手机(移动)"),
                                     QStringLiteral("手机(联通)"), QStringLiteral("小 灵 通"),
                                     QStringLiteral("备注")},
                                    this);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int c = 0; c < 6; ++c)
        ListView1->setColumnWidth(c, 110);
    pmenu1 = new QMenu(this);
    N1 = pmenu1->addAction(kChange);
    N2 = pmenu1->addAction(QStringLiteral("删除"));
    N3 = pmenu1->addAction(QStringLiteral("邮件"));

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit7->setObjectName(QStringLiteral("Edit7"));
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ListView1->setObjectName(QStringLiteral("ListView1"));

    // Boxes: three rows of labelled fields, the buttons beside the group choice.
    auto *boxes = new QGridLayout;
    auto place = [&](const QString &label, QWidget *field, int row, int column, int span = 1) {
        auto *l = new QLabel(label, this);
        l->setBuddy(field);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        boxes->addWidget(l, row, column * 2);
        boxes->addWidget(field, row, column * 2 + 1, 1, span * 2 - 1);
    };
    place(QStringLiteral("姓  名："), Edit1, 0, 0);
    place(QStringLiteral("固定电话："), Edit2, 0, 1);
    place(QStringLiteral("办公电话："), Edit4, 0, 2);
    place(QStringLiteral("手机(移动)："), Edit5, 1, 0);
    place(QStringLiteral("手机(联通)："), Edit6, 1, 1);
    place(QStringLiteral("小 灵 通："), Edit7, 1, 2);
    place(QStringLiteral("备注信息："), Edit3, 2, 0, 2);
    place(QStringLiteral("分组标签："), ComboBox1, 2, 2);
    for (int c = 1; c < 6; c += 2)
        boxes->setColumnStretch(c, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {Button1, Button2, Button5, Button6})
        buttons->addWidget(b);
    auto *top = new QVBoxLayout(this);
    top->addLayout(boxes);
    top->addLayout(buttons);
    top->addWidget(ListView1, 1);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Edit6);
    setTabOrder(Edit6, Edit7);
    setTabOrder(Edit7, Edit3);
    setTabOrder(Edit3, ComboBox1);
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button5);
    setTabOrder(Button5, Button6);
    setTabOrder(Button6, ListView1);

    connect(ComboBox1, &QComboBox::activated, this, [this] { guarded([this] { ComboBox1Change(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { guarded([this] { Button6Click(); }); });
    connect(ListView1, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { ListView1DblClick(); }); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { guarded([&] { ListView1ContextPopup(pos); }); });
    connect(N1, &QAction::triggered, this, [this] { guarded([this] { ListView1DblClick(); }); });
    connect(N2, &QAction::triggered, this, [this] { guarded([this] { Button5Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { guarded([this] { N3Click(); }); });

    guarded([this] { FormCreate(); });
}

Ttxlfrm *Ttxlfrm::open(const QString &name, const QString &fixedPhone, const QString &settingsPath,
                       QWidget *above)
{
    auto *window = new Ttxlfrm(nullptr, settingsPath);
    // Owned by the application, but above the program's windows as a window of the
    // main one (transient for it), not above every application's.
    if (above)
        tollvane::ui::stayAboveOwner(window, above);
    window->Edit1->setText(name);
    window->Edit2->setText(fixedPhone);
    window->showMaximized();
    return window;
}

void Ttxlfrm::FormCreate()
{
    ComboBox1->clear();
    ComboBox1->addItems(ReadContactGroups(m_settingsPath));
    ComboBox1->setCurrentIndex(-1);
}

void Ttxlfrm::ComboBox1Change()
{
    LoadGroupContacts();
}

void Ttxlfrm::LoadGroupContacts()
{
    ListView1->rows()->replaceSortedByCaption({});
    m_changing = QPersistentModelIndex();
    const QString group = ComboBox1->currentText();
    if (!contactFileExists(m_contactPath))
        return;
    // The rows go in sorted, in one step.
    ListView1->rows()->replaceSortedByCaption(readGroupContacts(group, m_contactPath));
}

std::array<QLineEdit *, 7> Ttxlfrm::rowBoxes() const
{
    return {Edit1, Edit2, Edit4, Edit5, Edit6, Edit7, Edit3};
}

void Ttxlfrm::clearBoxes()
{
    for (QLineEdit *box : rowBoxes())
        box->clear();
}

void Ttxlfrm::fillRow(int row) const
{
    const auto boxes = rowBoxes();
    for (int c = 0; c < static_cast<int>(boxes.size()); ++c)
        ListView1->rows()->setText(row, c, boxes[c]->text());
}

bool Ttxlfrm::inChangeMode() const
{
    return Button1->text() == kChange;
}

void Ttxlfrm::Button1Click()
{
    if (ComboBox1->currentText().isEmpty() || Edit1->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    if (inChangeMode()) {
        // The row being changed may have been deleted (ticked before the change began):
        // then the boxes become a new row rather than being lost.
        if (m_changing.isValid())
            fillRow(m_changing.row());
        else
            fillRow(ListView1->rows()->appendRow());
        m_changing = QPersistentModelIndex();
        ListView1->setEnabled(true);
        Button1->setText(kAdd);
    } else {
        fillRow(ListView1->rows()->appendRow());
    }
    ListView1->rows()->sortByCaption();
    clearBoxes();
    Edit1->setFocus();
}

void Ttxlfrm::ListView1DblClick()
{
    const int row = ListView1->selectedRow();
    if (row < 0)
        return;
    const auto boxes = rowBoxes();
    for (int c = 0; c < static_cast<int>(boxes.size()); ++c)
        boxes[c]->setText(ListView1->text(row, c));
    m_changing = QPersistentModelIndex(ListView1->rows()->index(row, 0));
    ListView1->setEnabled(false);
    ComboBox1->setEnabled(false);
    Button1->setText(kChange);
}

void Ttxlfrm::Button5Click()
{
    // From the last row to the first, each run of ticked rows in one removal; the row
    // being changed, when it goes, leaves m_changing invalid.
    ContactBookRows &rows = *ListView1->rows();
    for (int i = rows.rowCount() - 1; i >= 0; --i) {
        if (!rows.isChecked(i))
            continue;
        int first = i;
        while (first > 0 && rows.isChecked(first - 1))
            --first;
        rows.removeRowRange(first, i - first + 1);
        i = first;
    }
}

void Ttxlfrm::ListView1ContextPopup(const QPoint &pos)
{
    const bool anySelected = ListView1->anySelected();
    N1->setEnabled(anySelected);
    N3->setEnabled(anySelected);
    N2->setEnabled(true);
    pmenu1->popup(ListView1->viewport()->mapToGlobal(pos));
}

void Ttxlfrm::N3Click()
{
    // "邮件" has no action.
}

void Ttxlfrm::Button2Click()
{
    SaveGroupContacts();
}

void Ttxlfrm::SaveGroupContacts()
{
    std::vector<ContactRecord> rows;
    rows.reserve(ListView1->rowCount());
    for (int i = 0; i < ListView1->rowCount(); ++i)
        rows.push_back(ListView1->rows()->record(i));
    saveGroupContacts(ComboBox1->currentText(), rows, m_contactPath, m_backupPath);
}

void Ttxlfrm::Button6Click()
{
    close();
    deleteLater();
}

} // namespace tollvane::contacts::ui
