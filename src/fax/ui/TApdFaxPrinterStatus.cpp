#include "fax/ui/TApdFaxPrinterStatus.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tollvane::fax::ui {

TApdFaxPrinterStatus::TApdFaxPrinterStatus(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("ApdFaxPrinterStatus1"));
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);
    FileLabel = new QLabel(this);
    PageLabel = new QLabel(this);
    Progress = new QProgressBar(this);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    layout->addWidget(FileLabel);
    layout->addWidget(PageLabel);
    layout->addWidget(Progress);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        PageLabel->setText(QStringLiteral("正在取消打印……"));
    });
    resize(320, 130);
}

void TApdFaxPrinterStatus::StartPrint(const QString &fileName, int pageCount)
{
    m_cancel = false;
    setWindowTitle(Caption);
    FileLabel->setText(QStringLiteral("文件：%1").arg(fileName));
    PageLabel->setText(QString());
    Progress->setRange(0, std::max(pageCount, 1));
    Progress->setValue(0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void TApdFaxPrinterStatus::UpdatePage(int page, int sheet, int sheets)
{
    PageLabel->setText(QStringLiteral("正在打印第 %1 页（%2 / %3）").arg(page).arg(sheet).arg(sheets));
    Progress->setValue(sheet - 1);
}

void TApdFaxPrinterStatus::FinishPrint()
{
    Progress->setValue(Progress->maximum());
    hide();
}

} // namespace tollvane::fax::ui
