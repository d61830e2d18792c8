#include "contacts/ui/ContactListView.h"

#include <QHeaderView>

namespace tollvane::contacts::ui {

ContactListView::ContactListView(QWidget *parent) : QTreeView(parent), m_rows(new ContactRowsModel(this))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    setModel(m_rows);
}

int ContactListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ContactListView::selectRow(int row)
{
    setCurrentIndex(m_rows->index(row, 0));
}

} // namespace tollvane::contacts::ui
