#include "fax/ui/TPageOptionsForm.h"

#include "fax/design/PageSizes.h"
#include "platform/ErrorReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace tollvane::fax::ui {

TPageOptionsForm::TPageOptionsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageOptionsForm"));
    setWindowTitle(QStringLiteral("页面设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(330, 184);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(13);
    setFont(f);

    MeasurementRadioGroup = new QGroupBox(QStringLiteral("单位"), this);
    MeasurementRadioGroup->setGeometry(8, 4, 96, 64);
    InchesItem = new QRadioButton(QStringLiteral("英寸"), MeasurementRadioGroup);
    InchesItem->setGeometry(10, 18, 80, 20);
    MillimetresItem = new QRadioButton(QStringLiteral("毫米"), MeasurementRadioGroup);
    MillimetresItem->setGeometry(10, 40, 80, 20);
    InchesItem->setChecked(true);

    PageSizeGroupBox = new QGroupBox(QStringLiteral("页面大小"), this);
    PageSizeGroupBox->setGeometry(112, 4, 210, 92);
    PageSizeComboBox = new QComboBox(PageSizeGroupBox);
    PageSizeComboBox->setGeometry(8, 18, 194, 22);
    PageWidthLbl = new QLabel(QStringLiteral("宽度(英寸)"), PageSizeGroupBox);
    PageWidthLbl->setGeometry(8, 44, 90, 16);
    PageWidthEdit = new QLineEdit(PageSizeGroupBox);
    PageWidthEdit->setGeometry(8, 62, 94, 22);
    PageWidthEdit->setReadOnly(true);
    PageHeightLbl = new QLabel(QStringLiteral("高度(英寸)"), PageSizeGroupBox);
    PageHeightLbl->setGeometry(108, 44, 90, 16);
    PageHeightEdit = new QLineEdit(PageSizeGroupBox);
    PageHeightEdit->setGeometry(108, 62, 94, 22);
    PageHeightEdit->setReadOnly(true);

    GridOptionsGroupBox = new QGroupBox(QStringLiteral("网格选项"), this);
    GridOptionsGroupBox->setGeometry(8, 98, 314, 54);
    ShowGridCheckBox = new QCheckBox(QStringLiteral("显示网格"), GridOptionsGroupBox);
    ShowGridCheckBox->setGeometry(8, 16, 86, 18);
    SnapToGridCheckBox = new QCheckBox(QStringLiteral("对齐格线"), GridOptionsGroupBox);
    SnapToGridCheckBox->setGeometry(8, 34, 86, 18);
    // A masked entry of at most two characters, blanks shown as spaces.
    const auto spacing = [this](QWidget *box, const QString &label, int y, QLabel *&lbl, QLineEdit *&edit) {
        lbl = new QLabel(label, box);
        lbl->setGeometry(100, y, 120, 18);
        edit = new QLineEdit(box);
        edit->setGeometry(226, y - 1, 30, 18);
        edit->setInputMask(QStringLiteral("xx; "));
        connect(edit, &QLineEdit::textEdited, this, [this] { OptionsChanged = true; });
    };
    spacing(GridOptionsGroupBox, QStringLiteral("水平的网络间隔"), 16, Label5, HorzGridSpacingEdit);
    spacing(GridOptionsGroupBox, QStringLiteral("垂直的网络间隔"), 34, Label6, VertGridSpacingEdit);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setGeometry(160, 157, 75, 24);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setGeometry(244, 157, 75, 24);

    for (const design::PaperSize &p : design::kPaperSizes)
        PageSizeComboBox->addItem(QString::fromLatin1(p.name));
    PageSizeComboBox->setCurrentIndex(0);

    connect(PageSizeComboBox, &QComboBox::activated, this,
            [this](int i) { guarded([&] { pageSizeChanged(i); }); });
    connect(InchesItem, &QRadioButton::clicked, this, [this] { guarded([&] { SetMetric(false); }); });
    connect(MillimetresItem, &QRadioButton::clicked, this, [this] { guarded([&] { SetMetric(true); }); });
    connect(ShowGridCheckBox, &QCheckBox::clicked, this, [this] { OptionsChanged = true; });
    connect(SnapToGridCheckBox, &QCheckBox::clicked, this, [this] { OptionsChanged = true; });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([&] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &TPageOptionsForm::reject);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TPageOptionsForm::sizeText(double value)
{
    return QString::number(value, 'g', 15);
}

void TPageOptionsForm::SetMetric(bool on)
{
    if (on == m_metric) {
        // The radio item may have been clicked to the state it already had.
        (on ? MillimetresItem : InchesItem)->setChecked(true);
        return;
    }
    m_metric = on;
    (on ? MillimetresItem : InchesItem)->setChecked(true);
    PageWidthLbl->setText(on ? QStringLiteral("宽度(毫米)") : QStringLiteral("宽度(英寸)"));
    PageHeightLbl->setText(on ? QStringLiteral("高度(毫米)") : QStringLiteral("高度(英寸)"));
    pageSizeChanged(m_pageSizeIndex);
}

void TPageOptionsForm::pageSizeChanged(int i)
{
    OptionsChanged = true;
    SetPageSize(i);
}

void TPageOptionsForm::SetPageSize(int i)
{
    i = std::clamp(i, 0, int(design::kPaperSizes.size()) - 1);
    m_pageSizeIndex = i;
    PageSizeComboBox->setCurrentIndex(i);
    m_pageWidth = design::kPaperSizes[std::size_t(i)].widthInches;
    m_pageHeight = design::kPaperSizes[std::size_t(i)].heightInches;
    const auto shown = [this](double inches) { return m_metric ? design::toMillimetres(inches) : inches; };
    PageWidthEdit->setText(sizeText(shown(m_pageWidth)));
    PageHeightEdit->setText(sizeText(shown(m_pageHeight)));
}

void TPageOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    OptionsChanged = false;
}

bool TPageOptionsForm::checkSpacing(QLineEdit *edit, const QString &message)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (ok && value > 0)
        return true;
    QMessageBox::critical(this, QStringLiteral("Error"), message);
    edit->setFocus();
    edit->selectAll();
    return false;
}

void TPageOptionsForm::Button1Click()
{
    if (!checkSpacing(HorzGridSpacingEdit, QStringLiteral("Invalid horizontal grid spacing entered.")))
        return;
    if (!checkSpacing(VertGridSpacingEdit, QStringLiteral("Invalid vertical grid spacing entered.")))
        return;
    OptionsChanged = false;
    accept();
}

bool TPageOptionsForm::mayClose()
{
    if (!OptionsChanged)
        return true;
    return QMessageBox::question(this, QStringLiteral("确认"), QStringLiteral("不保存本次设置?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TPageOptionsForm::reject()
{
    if (mayClose())
        QDialog::reject();
}

void TPageOptionsForm::closeEvent(QCloseEvent *event)
{
    // The close box: reject() asks when something changed.
    event->ignore();
    reject();
}

} // namespace tollvane::fax::ui
