#include "contacts/ui/ReportList.h"

#include "contacts/DisplayOrder.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tollvane::contacts::ui {

namespace {
// Rows compare by display order of the sort column's text.
class ReportItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return displayTextLess(text(column < 0 ? 0 : column), other.text(column < 0 ? 0 : column));
    }
};

// Thin lines between cells, as a list view with grid lines draws them.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};
} // namespace

QStyledItemDelegate *newGridDelegate(QObject *parent)
{
    return new GridDelegate(parent);
}

void setUpReportView(QTreeView *view)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    view->header()->setSectionsMovable(false);
    view->header()->setStretchLastSection(true);
}

ReportList::ReportList(const QStringList &columns, Options options, QWidget *parent)
    : ReportList(options, parent)
{
    setColumns(columns);
}

ReportList::ReportList(Options options, QWidget *parent)
    : QTreeWidget(parent), m_checkBoxes(options.checkBoxes)
{
    setUpReportView(this);
    if (options.gridLines)
        setItemDelegate(newGridDelegate(this));
}

void ReportList::setColumns(const QStringList &columns)
{
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(columns);
}

QTreeWidgetItem *ReportList::addRow(const QStringList &cells)
{
    QTreeWidgetItem *item = makeRow(cells);
    addTopLevelItem(item);
    return item;
}

QTreeWidgetItem *ReportList::makeRow(const QStringList &cells) const
{
    auto *item = new ReportItem(cells);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkBoxes) {
        flags |= Qt::ItemIsUserCheckable;
        item->setCheckState(0, Qt::Unchecked);
    }
    item->setFlags(flags);
    return item;
}

void ReportList::replaceRowsSortedByCaption(std::vector<QTreeWidgetItem *> rows)
{
    std::vector<QString> captions;
    captions.reserve(rows.size());
    for (const QTreeWidgetItem *row : rows)
        captions.push_back(row->text(0));
    const std::vector<std::uint32_t> order = displayOrder(captions);
    captions = {};
    QList<QTreeWidgetItem *> sorted;
    sorted.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::uint32_t i : order)
        sorted.append(rows[i]);
    clear();
    addTopLevelItems(sorted);
}

void ReportList::sortByCaption()
{
    sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem *ReportList::selectedRow() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace tollvane::contacts::ui
