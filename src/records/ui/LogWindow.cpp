#include "records/ui/LogWindow.h"

#include "platform/ErrorReport.h"
#include "records/CallLog.h"

#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tollvane::records {

LogWindow::LogWindow(const QString &fileName, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window), m_fileName(fileName)
{
    setWindowTitle(caption);
    resize(480, 360);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setSortingEnabled(true);
    ListBox1->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);

    logpop = new QMenu(this);
    logpop->setObjectName(QStringLiteral("logpop"));
    selectAllItem = logpop->addAction(QStringLiteral("全选"));
    deleteItem = logpop->addAction(QStringLiteral("删除"));
    saveItem = logpop->addAction(QStringLiteral("保存"));
    returnItem = logpop->addAction(QStringLiteral("返回"));
    connect(selectAllItem, &QAction::triggered, this, [this] { guarded([this] { SelectAllClick(); }); });
    connect(deleteItem, &QAction::triggered, this, [this] { guarded([this] { DeleteClick(); }); });
    connect(saveItem, &QAction::triggered, this, [this] { guarded([this] { SaveClick(); }); });
    connect(returnItem, &QAction::triggered, this, [this] { guarded([this] { ReturnClick(); }); });
}

void LogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows (un-minimising) are not a hidden-to-visible change.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool LogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            logpop->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LogWindow::FormShow()
{
    ListBox1->clear();
    ListBox1->addItems(readLogLines(m_fileName));
}

void LogWindow::SelectAllClick()
{
    ListBox1->selectAll();
}

void LogWindow::DeleteClick()
{
    for (QListWidgetItem *item : ListBox1->selectedItems())
        delete item;
}

void LogWindow::SaveClick()
{
    saveLogLines(m_fileName, lines());
}

void LogWindow::ReturnClick()
{
    close();
}

QStringList LogWindow::lines() const
{
    QStringList result;
    result.reserve(ListBox1->count());
    for (int i = 0; i < ListBox1->count(); ++i)
        result.append(ListBox1->item(i)->text());
    return result;
}

Tlogfrm::Tlogfrm(QWidget *parent) : LogWindow(kIncomingLogFile, QStringLiteral("来电日志信息"), parent)
{
    setObjectName(QStringLiteral("logfrm"));
}

Toutlogfrm::Toutlogfrm(QWidget *parent) : LogWindow(kOutgoingLogFile, QStringLiteral("去电日志信息"), parent)
{
    setObjectName(QStringLiteral("outlogfrm"));
}

} // namespace tollvane::records
