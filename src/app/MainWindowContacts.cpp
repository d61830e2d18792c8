// The contact panes: group tree, contact list, number list and the name panel.
#include "app/MainWindow.h"

#include "contacts/ContactLookups.h"
#include "contacts/ui/ContactListView.h"
#include "contacts/ui/ReportList.h"
#include "platform/ErrorReport.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include <sys/stat.h>

namespace tollvane::app {
namespace {
using contacts::ui::ReportListRows;

QTreeWidgetItem *selectedRow(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// What tells one state of the contact file from another: a save writes a new file
// and renames it over the old one, and any other change moves its times.
QByteArray contactFileStamp()
{
    struct stat st {};
    if (::stat(QFile::encodeName(contacts::kContactFileName).constData(), &st) != 0)
        return QByteArrayLiteral("none");
    return QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' ' +
           QByteArray::number(qlonglong(st.st_size)) + ' ' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

bool outgoingCallRunning(int callMode)
{
    return callMode == cmDialing || callMode == cmOutgoingConnected;
}
} // namespace

void Tmainfrm::connectContactPanes()
{
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { guarded([this] { TreeView1Click(); }); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this] { guarded([this] { TreeView1Change(); }); });
    connect(ListView1, &QAbstractItemView::clicked, this, [this] { guarded([this] { ListView1Click(); }); });
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { ListView1Change(); }); });
    connect(ListView2, &QTreeWidget::itemClicked, this, [this] { guarded([this] { ListView2Click(); }); });
    connect(ListView2, &QTreeWidget::itemSelectionChanged, this,
            [this] { guarded([this] { ListView2Change(); }); });
}

void Tmainfrm::TreeView1Click()
{
    // The click that ends the press which changed the selection would fill the list a
    // second time from the same file: the list shows exactly that already.
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (node && node == m_groupFill.node && node->text(0) == m_groupFill.group &&
        contactFileStamp() == m_groupFill.fileStamp)
        return;
    TreeView1Change();
}

void Tmainfrm::TreeView1Change()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node)
        return;
    m_groupFill = {};
    const QByteArray stamp = contactFileStamp();
    // Sorted once as the rows go in, also when the fill stopped at a read error.
    contacts::ContactRowsFill rows(*ListView1->rows());
    try {
        contacts::FillGroupContacts(node->text(0), rows);
    } catch (...) {
        rows.commit();
        throw;
    }
    rows.commit();
    m_groupFill = {node, node->text(0), stamp};
}

void Tmainfrm::ListView1Click()
{
    ListView1Change();
}

void Tmainfrm::ListView1Change()
{
    if (const int row = ListView1->selectedRow(); row >= 0)
        showContactNumbers(ListView1->rows()->name(row));
}

void Tmainfrm::showContactNumbers(const QString &name)
{
    // While a number is being dialled or talked to, the panes leave the number alone.
    if (outgoingCallRunning(CallMode))
        return;
    ReportListRows rows(*ListView2);
    contacts::FillContactNumbers(name, rows);
    pp->setText(name);
}

void Tmainfrm::ListView2Click()
{
    ListView2Change();
}

void Tmainfrm::ListView2Change()
{
    if (QTreeWidgetItem *row = selectedRow(ListView2))
        copyNumber(row);
}

void Tmainfrm::copyNumber(QTreeWidgetItem *row)
{
    if (outgoingCallRunning(CallMode))
        return;
    Edit1->setText(row->text(1));
}

void Tmainfrm::ListView1MouseDown(const QPoint &globalPos)
{
    ppp->popup(globalPos);
}

void Tmainfrm::inRecordsClick()
{
    openWindow(m_links.logfrm, false, QStringLiteral("来电日志信息"));
}

void Tmainfrm::outRecordsClick()
{
    openWindow(m_links.outlogfrm, false, QStringLiteral("去电日志信息"));
}

void Tmainfrm::Edit1DblClick()
{
    openWindow(m_links.findfrm, false, QStringLiteral("号码查寻"));
}

void Tmainfrm::Splitter1Moved()
{
    Edit1->resize(GroupBox1->width() - 15, Edit1->height());
    Edit2->resize(GroupBox2->width() - 15, Edit2->height());
}

bool Tmainfrm::eventFilter(QObject *watched, QEvent *event)
{
    if (ListView1 && watched == ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint at = mouse->globalPosition().toPoint();
            guarded([this, at] { ListView1MouseDown(at); });
        }
    }
    if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { Edit1DblClick(); });
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tollvane::app
