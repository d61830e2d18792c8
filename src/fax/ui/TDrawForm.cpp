#include "fax/ui/TDrawForm.h"

#include "fax/design/DesignError.h"
#include "fax/design/Rounding.h"
#include "fax/ui/TBaseField.h"
#include "fax/ui/TFaxDesigner.h"
#include "fax/ui/TFaxPanel.h"
#include "fax/ui/TImageField.h"
#include "fax/ui/TPageOptionsForm.h"
#include "fax/ui/TTextField.h"
#include "platform/ErrorReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tollvane::fax::ui {
namespace {

// The hourglass while something takes a while; restored however the work ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString defaultOpen(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("传真页工程文件 (*.fcp)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString defaultSave(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("FCP"));
    dialog.setNameFilter(QStringLiteral("传真工程文件 (*.fcp)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString defaultFaxName(QWidget *parent)
{
    return QInputDialog::getText(parent, QStringLiteral("生成传真页："),
                                 QStringLiteral("录入传真文件名（不加后缀！）"));
}

} // namespace

TDrawForm::TDrawForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("DrawForm"));
    setWindowTitle(QStringLiteral("传真工程文件制作"));
    chooseOpenFile = defaultOpen;
    chooseSaveFile = defaultSave;
    askFaxName = defaultFaxName;
    runPageOptions = [](TPageOptionsForm &form) { return form.exec() == QDialog::Accepted; };
    FaxConverter1.settings.Options = coDoubleWidth | coYield;
    FaxConverter1.settings.LeftMargin = 20;
    FaxConverter1.OnStatus = [this](const ConverterStatus &s, bool &) { converterStatus(s); };
    buildLayout();
    MakeDesigner();
}

TDrawForm::~TDrawForm() = default;

void TDrawForm::buildLayout()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // ToolBar1: three rows of captioned buttons in the Song face, 12 pixels high.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    QFont barFont(QStringLiteral("宋体"));
    barFont.setPixelSize(12);
    auto *rows = new QWidget(ToolBar1);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(2, 2, 2, 2);
    rowsLayout->setSpacing(1);
    QHBoxLayout *row = nullptr;
    auto newRow = [&] {
        row = new QHBoxLayout;
        row->setSpacing(2);
        rowsLayout->addLayout(row);
    };
    auto button = [&](const char *name, const QString &caption, void (TDrawForm::*handler)()) {
        auto *b = new QToolButton(rows);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setFont(barFont);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setMinimumWidth(72);
        if (handler)
            connect(b, &QToolButton::clicked, this,
                    [this, handler] { guarded([&] { (this->*handler)(); }); });
        row->addWidget(b);
        return b;
    };
    newRow();
    ToolButton1 = button("ToolButton1", QStringLiteral("文件管理"), nullptr);
    ToolButton5 = button("ToolButton5", QStringLiteral("生成传真页"), &TDrawForm::ToolButton5Click);
    ToolButton7 = button("ToolButton7", QStringLiteral("设计模式"), &TDrawForm::ToolButton7Click);
    ToolButton6 = button("ToolButton6", QStringLiteral("编辑模式"), &TDrawForm::ToolButton6Click);
    row->addStretch();
    newRow();
    ToolButton2 = button("ToolButton2", QStringLiteral("文本字段"), &TDrawForm::ToolButton2Click);
    ToolButton9 = button("ToolButton9", QStringLiteral("载入文本"), &TDrawForm::ToolButton9Click);
    ToolButton17 = button("ToolButton17", QStringLiteral("选择字体"), &TDrawForm::ToolButton17Click);
    ToolButton11 = button("ToolButton11", QStringLiteral("图像字段"), &TDrawForm::ToolButton11Click);
    ToolButton10 = button("ToolButton10", QStringLiteral("载入图像"), &TDrawForm::ToolButton10Click);
    row->addStretch();
    newRow();
    ToolButton12 = button("ToolButton12", QStringLiteral("删除所选"), &TDrawForm::ToolButton12Click);
    ToolButton3 = button("ToolButton3", QStringLiteral("水平居中"), &TDrawForm::ToolButton3Click);
    ToolButton4 = button("ToolButton4", QStringLiteral("垂直居中"), &TDrawForm::ToolButton4Click);
    ToolButton8 = button("ToolButton8", QStringLiteral("传真主窗口"), &TDrawForm::ToolButton8Click);
    row->addStretch();
    ToolBar1->addWidget(rows);

    Pop2 = new QMenu(this);
    Pop2->setObjectName(QStringLiteral("Pop2"));
    auto item = [&](const QString &caption, void (TDrawForm::*handler)()) {
        QAction *a = Pop2->addAction(caption);
        connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
        return a;
    };
    N29 = item(QStringLiteral("新  建"), &TDrawForm::N29Click);
    N30 = item(QStringLiteral("打  开"), &TDrawForm::N30Click);
    N31 = item(QStringLiteral("保  存"), &TDrawForm::N31Click);
    N32 = item(QStringLiteral("另存为"), &TDrawForm::N32Click);
    N33 = item(QStringLiteral("设  置"), &TDrawForm::N33Click);
    ToolButton1->setMenu(Pop2);
    ToolButton1->setPopupMode(QToolButton::InstantPopup);

    Panel3 = new QFrame(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *panel3Layout = new QVBoxLayout(Panel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Panel3, 1);

    StatusPanel = new QFrame(central);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    StatusPanel->setFixedHeight(24);
    auto *status = new QHBoxLayout(StatusPanel);
    status->setContentsMargins(2, 2, 2, 2);
    Panel1 = new QFrame(StatusPanel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(2, 0, 2, 0);
    PositionLbl = new QLabel(QStringLiteral("(Left,Top)  Width x Height"), Panel1);
    PositionLbl->setObjectName(QStringLiteral("PositionLbl"));
    PositionLbl->setAlignment(Qt::AlignCenter);
    PositionLbl->hide();
    p1->addWidget(PositionLbl);
    ProgressPanel = new QFrame(StatusPanel);
    ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    ProgressPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgressPanel->setFixedWidth(240);
    auto *progress = new QHBoxLayout(ProgressPanel);
    progress->setContentsMargins(1, 1, 1, 1);
    status->addWidget(Panel1, 1);
    status->addWidget(ProgressPanel);
    column->addWidget(StatusPanel);
    setCentralWidget(central);
}

int TDrawForm::clientWidth() const
{
    // Shown maximised, the window takes the screen's width, possibly before the window
    // system has sized it.
    if ((windowState() & Qt::WindowMaximized) && screen())
        return screen()->availableGeometry().width();
    return width();
}

void TDrawForm::MakeDesigner()
{
    delete Designer;
    Designer = new TFaxDesigner(Panel3);
    ProjectFile.clear();
    Panel3->layout()->addWidget(Designer);
    Designer->SetPageWidthPixels(clientWidth() - 5);
    const int ppi = design::roundEven(Designer->PageWidthPixels() / Designer->PageWidthInches());
    Designer->SetPageHeightPixels(design::roundEven(ppi * Designer->PageHeightInches()));
    Designer->FaxPanel()->OnSelectionChange = [this](bool selected) { UpdateButtons(selected); };
    Designer->FaxPanel()->OnFieldMoved = [this](int l, int t, int w, int h) { ShowPosition(l, t, w, h); };
}

void TDrawForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TDrawForm::FormShow()
{
    for (QToolButton *b : {ToolButton12, ToolButton3, ToolButton4, ToolButton9, ToolButton10, ToolButton17})
        b->setEnabled(false);
    PositionLbl->hide();
    ToolButton7Click();
    setWindowState(windowState() | Qt::WindowMaximized);
    N29Click();
}

void TDrawForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { FormActivate(); });
}

void TDrawForm::FormActivate()
{
    const bool selected = Designer->FaxPanel()->AnySelected();
    PositionLbl->setVisible(selected);
    if (selected)
        Designer->FaxPanel()->ReportSelection();
}

void TDrawForm::UpdateButtons(bool selected)
{
    ToolButton12->setEnabled(selected);
    ToolButton3->setEnabled(selected);
    ToolButton4->setEnabled(selected);
    PositionLbl->setVisible(selected);
    const design::Field *f = Designer->FaxPanel()->page().SelectedField();
    ToolButton9->setEnabled(f && f->isText());
    ToolButton17->setEnabled(f && f->isText());
    ToolButton10->setEnabled(f && !f->isText());
}

void TDrawForm::ShowPosition(int left, int top, int width, int height)
{
    const TFaxPanel *panel = Designer->FaxPanel();
    double w = panel->ToInchesX(width), h = panel->ToInchesY(height);
    double l = panel->ToInchesX(left), t = panel->ToInchesY(top);
    QString text;
    if (Designer->Metric()) {
        for (double *v : {&w, &h, &l, &t})
            *v = *v * 1000 / 39.37;
        text = QStringLiteral("大小(毫米):%1 x %2 当前位置:(%3, %4)");
    } else {
        text = QStringLiteral("大小(英寸):%1 x %2 当前位置:(%3, %4)");
    }
    PositionLbl->setText(text.arg(w, 0, 'f', 2).arg(h, 0, 'f', 2).arg(l, 0, 'f', 2).arg(t, 0, 'f', 2));
}

// ---- modes and fields

void TDrawForm::ToolButton7Click()
{
    Designer->FaxPanel()->SetEditMode(false);
    Designer->FaxPanel()->setCursor(Qt::ArrowCursor);
    ToolButton7->setEnabled(false);
    ToolButton6->setEnabled(true);
}

void TDrawForm::ToolButton6Click()
{
    ToolButton6->setEnabled(false);
    ToolButton7->setEnabled(true);
    Designer->FaxPanel()->SetEditMode(true);
}

void TDrawForm::ToolButton2Click()
{
    setFocus();
    Designer->FaxPanel()->AddTextField();
}

void TDrawForm::ToolButton11Click()
{
    setFocus();
    Designer->FaxPanel()->AddImageField();
}

void TDrawForm::ToolButton12Click()
{
    setFocus();
    Designer->FaxPanel()->DeleteSelected();
    ToolButton12->setEnabled(false);
    PositionLbl->hide();
}

void TDrawForm::ToolButton9Click()
{
    if (auto *t = qobject_cast<TTextField *>(Designer->FaxPanel()->SelectedField()))
        t->LoadText();
}

void TDrawForm::ToolButton17Click()
{
    if (auto *t = qobject_cast<TTextField *>(Designer->FaxPanel()->SelectedField()))
        t->ChooseFont();
}

void TDrawForm::ToolButton10Click()
{
    if (auto *i = qobject_cast<TImageField *>(Designer->FaxPanel()->SelectedField()))
        i->LoadPicture();
}

void TDrawForm::ToolButton3Click()
{
    Designer->FaxPanel()->CenterSelected(true);
}

void TDrawForm::ToolButton4Click()
{
    Designer->FaxPanel()->CenterSelected(false);
}

void TDrawForm::ToolButton8Click()
{
    hide();
    if (OnBackToWorkspace)
        OnBackToWorkspace();
}

// ---- project files

void TDrawForm::N29Click()
{
    MakeDesigner();
    setWindowTitle(QStringLiteral("新建设计页面"));
}

void TDrawForm::N30Click()
{
    const QString path = chooseOpenFile(this);
    if (!path.isEmpty()) {
        m_openDialogFileName = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw design::DesignError(design::DesignErrorKind::FileSystem,
                                      QStringLiteral("%1: %2").arg(path, file.errorString()));
        if (Designer->LoadDesign(file))
            ProjectFile = path;
    }
    setWindowTitle(QStringLiteral("传真工程文件：") + m_openDialogFileName);
}

void TDrawForm::N31Click()
{
    if (Designer->Untitled())
        N32Click();
    else
        saveTo(ProjectFile);
}

void TDrawForm::N32Click()
{
    const QString path = chooseSaveFile(this);
    if (!path.isEmpty()) {
        saveTo(path);
        ProjectFile = path;
    }
    setWindowTitle(QStringLiteral("传真工程文件：") + ProjectFile);
}

void TDrawForm::saveTo(const QString &path)
{
    const WaitCursor wait;
    // Written beside the old file and put in its place when complete: a full disk or a
    // failing write leaves the project as it was saved last, not cut short.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw design::DesignError(design::DesignErrorKind::FileSystem,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
    Designer->SaveDesign(file);
    if (!file.commit())
        throw design::DesignError(design::DesignErrorKind::FileSystem,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
}

void TDrawForm::N33Click()
{
    TFaxPanel *panel = Designer->FaxPanel();
    TPageOptionsForm form(this);
    form.HorzGridSpacingEdit->setText(QString::number(panel->page().GridX()));
    form.VertGridSpacingEdit->setText(QString::number(panel->page().GridY()));
    form.SnapToGridCheckBox->setChecked(panel->page().SnapToGrid());
    form.ShowGridCheckBox->setChecked(panel->page().ShowGrid());
    form.SetMetric(Designer->Metric());
    form.SetPageSize(Designer->PageSizeIndex());
    if (!runPageOptions(form))
        return;
    panel->SetGridX(form.HorzGridSpacingEdit->text().trimmed().toInt());
    panel->SetGridY(form.VertGridSpacingEdit->text().trimmed().toInt());
    panel->SetSnapToGrid(form.SnapToGridCheckBox->isChecked());
    panel->SetShowGrid(form.ShowGridCheckBox->isChecked());
    Designer->SetMetric(form.Metric());
    Designer->SetPageSizeIndex(form.PageSizeIndex());
    Designer->SetPageWidthInches(form.PageWidth());
    Designer->SetPageHeightInches(form.PageHeight());
}

} // namespace tollvane::fax::ui
